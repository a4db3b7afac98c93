#pragma once
// The Disassembly panel: a dock beside the inspector listing the
// instructions from the active pane's selection start (address, bytes,
// mnemonic and operands) in the architecture the ELF header names or the
// one chosen above the list. A click on an instruction selects its bytes,
// so typing over them patches it.

#include "analysis/disassembler.h"

#include <QDockWidget>

#include <optional>
#include <vector>

class QComboBox;
class QTableWidget;

namespace tav {

class DisassemblyDock : public QDockWidget {
    Q_OBJECT
public:
    explicit DisassemblyDock(QWidget* parent);

    // The instructions shown, listed from their first; error instead when
    // Capstone could not read them.
    void showInstructions(std::vector<Instruction> instructions, const QString& error);
    // Marks the row of the instruction at address, when one starts there.
    void markAddress(Address address);
    // The architecture chosen, or none for the one the ELF header names.
    [[nodiscard]] std::optional<Architecture> chosenArchitecture() const;
    // Says which architecture "from the ELF header" stands for now.
    void setDetectedArchitecture(Architecture architecture);
    [[nodiscard]] const std::vector<Instruction>& instructions() const { return instructions_; }
    [[nodiscard]] QTableWidget* table() const { return table_; }
    [[nodiscard]] QComboBox* architectureBox() const { return architecture_; }

    // The instructions listed at a time.
    static constexpr std::size_t LISTED = 64;

signals:
    // An instruction was clicked: its bytes become the selection.
    void instructionPicked(Address address, Size length);
    void architectureChanged();
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* architecture_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::vector<Instruction> instructions_;
    bool filling_ = false;
};

} // namespace tav
