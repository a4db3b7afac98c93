/*
 * Shows a list of decoded instructions and lets the user choose the architecture to decode with;
 * the decoding happens elsewhere. showInstructions takes over the list and fills one table row for
 * each entry, so a row number is also an index into instructions_. Clicks and a new choice of
 * architecture go out as signals, and the owner answers by calling showInstructions,
 * setDetectedArchitecture or markAddress.
 */
#include "window/qt/disassembly_dock.h"

#include "window/qt/row_table.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tav {

namespace {

QString qtText(std::string_view text) {
    // The length is passed because a string_view need not end in a null byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

DisassemblyDock::DisassemblyDock(QWidget* parent) : QDockWidget(tr("Disassembly"), parent) {
    setObjectName(QStringLiteral("disassemblyDock"));
    auto* body = new QWidget(this);
    body->setMinimumWidth(440);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    architecture_ = new QComboBox(body);
    // This entry must stay first: chosenArchitecture reads index 0 as "no choice" and index i as
    // ARCHITECTURES[i - 1].
    architecture_->addItem(tr("From the ELF header"));
    for (const ArchitectureInfo& info : ARCHITECTURES) {
        architecture_->addItem(qtText(info.label));
    }
    // Connected after the entries are added, since the first addItem moves the current index from
    // -1 to 0 and would emit architectureChanged during construction.
    connect(architecture_, &QComboBox::currentIndexChanged, this, [this] { emit architectureChanged(); });
    layout->addWidget(architecture_);
    table_ = new QTableWidget(0, 3, body);
    table_->setHorizontalHeaderLabels({tr("Address"), tr("Bytes"), tr("Instruction")});
    setUpRowTable(*table_);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        // An error message also takes up a row, so a clicked row need not have an instruction
        // behind it.
        if (row >= 0 && static_cast<std::size_t>(row) < instructions_.size()) {
            const Instruction& instruction = instructions_[static_cast<std::size_t>(row)];
            emit instructionPicked(instruction.address, instruction.bytes.size());
        }
    });
    layout->addWidget(table_, 1);
    setWidget(body);
}

std::optional<Architecture> DisassemblyDock::chosenArchitecture() const {
    const int index = architecture_->currentIndex();
    // Covers both the first entry and -1, which means no current entry. Index 3 gives
    // ARCHITECTURES[2].
    if (index <= 0) {
        return std::nullopt;
    }
    return ARCHITECTURES[static_cast<std::size_t>(index - 1)].architecture;
}

void DisassemblyDock::setDetectedArchitecture(Architecture architecture) {
    // Changing the text leaves the current index alone, so no architectureChanged follows.
    architecture_->setItemText(
        0, tr("From the ELF header (%1)").arg(qtText(architectureInfo(architecture).label)));
}

void DisassemblyDock::showInstructions(std::vector<Instruction> instructions, const QString& error) {
    instructions_ = std::move(instructions);
    // An error takes a single row, with its text in the instruction column.
    table_->setRowCount(error.isEmpty() ? static_cast<int>(instructions_.size()) : 1);
    if (!error.isEmpty()) {
        table_->setItem(0, 0, new QTableWidgetItem());
        table_->setItem(0, 1, new QTableWidgetItem());
        table_->setItem(0, 2, new QTableWidgetItem(error));
        return;
    }
    for (std::size_t i = 0; i < instructions_.size(); ++i) {
        const Instruction& instruction = instructions_[i];
        QString bytes;
        for (const Byte byte : instruction.bytes) {
            if (!bytes.isEmpty()) {
                bytes += QLatin1Char(' ');
            }
            // Two digits with a leading zero: the bytes 0x0F 0x05 read "0F 05".
            bytes += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
        const int row = static_cast<int>(i);
        table_->setItem(row, 0, new QTableWidgetItem(QString::number(instruction.address, 16).toUpper()));
        table_->setItem(row, 1, new QTableWidgetItem(bytes));
        table_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(instruction.text)));
    }
    table_->resizeColumnToContents(0);
    table_->resizeColumnToContents(1);
}

void DisassemblyDock::markAddress(Address address) {
    for (std::size_t i = 0; i < instructions_.size(); ++i) {
        // Only an exact start matches: for a lone five-byte instruction at 0x1000, address 0x1002
        // clears the selection. selectRow emits no cellClicked, so marking a row does not come
        // back as instructionPicked.
        if (instructions_[i].address == address) {
            table_->selectRow(static_cast<int>(i));
            return;
        }
    }
    table_->clearSelection();
}

void DisassemblyDock::closeEvent(QCloseEvent* event) {
    // The dock stays open until the handler of closeRequested hides it.
    event->ignore();
    emit closeRequested();
}

} // namespace tav
