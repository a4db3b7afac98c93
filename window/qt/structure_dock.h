#pragma once
// The structure panel: a dock at the right of the panes, tabbed with the
// inspector, holding the tree of the active buffer as its format definition
// reads it, or the reason there is none. It only shows what it is given and
// reports clicks and typed values; reading and writing are the command
// logic's (commands/structure_commands.h).

#include "pane/qt/pane_widget.h"
#include "window/qt/structure_model.h"
#include "commands/structure_commands.h"

#include <QDockWidget>

class QCheckBox;
class QFont;
class QLabel;
class QTreeView;

namespace tav {

class StructureDock : public QDockWidget {
    Q_OBJECT
public:
    StructureDock(const QFont& font, QWidget* parent);

    // Reads the active buffer's structure when it changed since the last
    // reading (or always, with force); fields opened before are opened again.
    void refresh(AppState& state, bool force = false);

    [[nodiscard]] QTreeView* tree() const { return view_; }
    [[nodiscard]] QLabel* messageLabel() const { return message_; }
    [[nodiscard]] StructureModel* model() const { return model_; }
    [[nodiscard]] const StructureReading& reading() const { return reading_; }
    [[nodiscard]] QCheckBox* colourBox() const { return colour_; }
    // The fields the tree shows (the rows of its opened branches), each
    // with its depth, at the buffer's addresses; none while the colouring
    // is off or nothing is read.
    [[nodiscard]] std::vector<FieldShade> shownFields() const;

signals:
    // A field was clicked or reached with the keys.
    void fieldPicked(const StructureNode* node);
    // A value was typed into a field.
    void fieldEdited(const StructureNode* node, const QString& text);
    // The dock's close button: the caller hides it through its command.
    void closeRequested();
    // The fields shown changed: a branch opened or closed, the tree was
    // read again, the colouring was switched.
    void shownFieldsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reopen(const QModelIndex& parent, const std::vector<std::string>& paths);

    QTreeView* view_ = nullptr;
    QLabel* message_ = nullptr;
    QCheckBox* colour_ = nullptr;
    StructureModel* model_ = nullptr;
    StructureReading reading_;
    StructureSource source_;
    bool read_ = false;
};

} // namespace tav
