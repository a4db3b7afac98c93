/*
 * Keeps a dock with a tree of fields in step with the active buffer and turns what the user does
 * there into signals. refresh compares the buffer's source with the last one read, takes a new
 * reading when needed and hands its tree to the model by plain pointer, so reading_ must hold that
 * tree as long as the model shows it. Branches opened by the user survive a reading through keys
 * that openedPaths collects and reopen looks up. shownFields walks the same open branches to list
 * the shades for the pane.
 */
#include "window/qt/structure_dock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace tav {

StructureDock::StructureDock(const QFont& font, QWidget* parent)
    : QDockWidget(QStringLiteral("Structure"), parent) {
    setObjectName(QStringLiteral("Structure"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    message_ = new QLabel(body);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->hide();
    layout->addWidget(message_);
    colour_ = new QCheckBox(QStringLiteral("Colour the fields in the pane"), body);
    // Checked before toggled is connected below, so the start state emits no shownFieldsChanged.
    colour_->setChecked(true);
    layout->addWidget(colour_);
    model_ = new StructureModel(this);
    view_ = new QTreeView(body);
    view_->setFont(font);
    view_->setModel(model_);
    // Lets the view take one row's height for all rows instead of measuring each one, which
    // matters for long arrays.
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    const QFontMetrics metrics(font);
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    // The three fixed columns take 18 + 8 + 6 = 32 digit widths; of the minimum of 48 set below,
    // about 16 remain for the value column, which stretches.
    view_->setColumnWidth(StructureModel::NAME_COLUMN, 18 * digit);
    view_->setColumnWidth(StructureModel::OFFSET_COLUMN, 8 * digit);
    view_->setColumnWidth(StructureModel::SIZE_COLUMN, 6 * digit);
    view_->header()->setStretchLastSection(true);
    view_->setMinimumWidth(48 * digit);
    layout->addWidget(view_);
    setWidget(body);

    // The selection model exists only once setModel has run, so this connection has to follow it.
    // With no current row the index is invalid and nodeOf would give null, hence the check.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    emit fieldPicked(StructureModel::nodeOf(current));
                }
            });
    // A click on the row that is already current changes nothing in the selection, so it needs its
    // own signal. A click on another row can therefore report the same field twice.
    connect(view_, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { emit fieldPicked(StructureModel::nodeOf(index)); });
    connect(view_, &QTreeView::expanded, this, &StructureDock::shownFieldsChanged);
    connect(view_, &QTreeView::collapsed, this, &StructureDock::shownFieldsChanged);
    connect(colour_, &QCheckBox::toggled, this, &StructureDock::shownFieldsChanged);
    connect(model_, &StructureModel::valueEdited, this,
            [this](StructureNode* node, const QString& text) { emit fieldEdited(node, text); });
}

namespace {

// The paths of the opened branches under parent, parents before children.
void openedPaths(const QTreeView& view, const QAbstractItemModel& model, const QModelIndex& parent,
                 std::vector<std::string>& paths) {
    // Only open branches are entered, so no closed one is read for this; a branch left open inside
    // a closed one is not recorded.
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (view.isExpanded(index)) {
            const StructureNode* node = StructureModel::nodeOf(index);
            // reopen builds the same key, so the two must change together. The line break keeps
            // path and name apart: "a" with "bc" differs from "ab" with "c".
            paths.push_back(node->path() + "\n" + node->name());
            openedPaths(view, model, index, paths);
        }
    }
}

} // namespace

namespace {

// Adds the shades of the visible rows from top to bottom, a parent before its children.
void collectShown(const QTreeView& view, const QAbstractItemModel& model, const QModelIndex& parent,
                  Address base, std::vector<FieldShade>& shades) {
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const StructureNode* node = StructureModel::nodeOf(index);
        if (node->kind() != StructureNode::Kind::Page && !node->isAlias() && node->error().empty()) {
            shades.push_back({base + node->address(), node->size(), node->depth()});
        }
        // Outside the check above on purpose: a page, an alias or a failed field gets no shade of
        // its own, yet its open children still do.
        if (view.isExpanded(index)) {
            collectShown(view, model, index, base, shades);
        }
    }
}

} // namespace

std::vector<FieldShade> StructureDock::shownFields() const {
    std::vector<FieldShade> shades;
    if (colour_->isChecked() && reading_.tree != nullptr) {
        collectShown(*view_, *model_, {}, reading_.base, shades);
    }
    return shades;
}

// Goes down from parent and opens each branch whose key is in paths. A field that no longer exists
// matches nothing and is passed over.
void StructureDock::reopen(const QModelIndex& parent, const std::vector<std::string>& paths) {
    const int rows = model_->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model_->index(row, 0, parent);
        const StructureNode* node = StructureModel::nodeOf(index);
        if (node->isBranch() &&
            std::find(paths.begin(), paths.end(), node->path() + "\n" + node->name()) != paths.end()) {
            // Each expand also emits shownFieldsChanged through the constructor's connection, so
            // listeners can be called several times during one refresh; reading_ is already the
            // new one by then.
            view_->expand(index);
            reopen(index, paths);
        }
    }
}

// The order matters: note the open branches, detach the model, replace the reading, attach the new
// tree, reopen. Both ways out after a reading emit shownFieldsChanged, so the pane also drops its
// shades when there is no tree.
void StructureDock::refresh(AppState& state, bool force) {
    const StructureSource source = structureSourceOf(state);
    if (read_ && !force && source == source_) {
        return;
    }
    // The same buffer read again (an edit) keeps what was opened.
    std::vector<std::string> opened;
    // Another pane or another name means another buffer, whose tree starts closed.
    if (read_ && source.pane == source_.pane && source.name == source_.name) {
        openedPaths(*view_, *model_, {}, opened);
    }
    // The model holds a plain pointer into the old reading and its indexes point at nodes, so it
    // must let go before the assignment below replaces the tree. The reset also forgets what was
    // expanded, which is why the paths are collected first.
    model_->showTree(nullptr, 0);
    reading_ = readActiveStructure(state);
    source_ = source;
    // Set even when no tree came out: a buffer that cannot be read is not tried again until its
    // source changes or force is given.
    read_ = true;
    if (reading_.tree == nullptr) {
        message_->setText(QString::fromStdString(reading_.message));
        message_->show();
        emit shownFieldsChanged();
        return;
    }
    message_->hide();
    model_->showTree(reading_.tree.get(), reading_.base);
    reopen({}, opened);
    emit shownFieldsChanged();
}

// The event is refused, so the dock stays visible until the receiver of closeRequested hides it.
void StructureDock::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

} // namespace tav
