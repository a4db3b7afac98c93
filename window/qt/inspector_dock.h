#pragma once
// The inspector panel: a dock at the right of the panes with one row per
// type (its name, the value, and the same bits another way), the value
// editable. It only shows what it is given and reports what is typed; the
// reading and the writing are the command logic's.

#include "commands/inspector_commands.h"

#include <QDockWidget>

class QFont;
class QTableWidget;

namespace tav {

class InspectorDock : public QDockWidget {
    Q_OBJECT
public:
    InspectorDock(const QFont& font, QWidget* parent);

    void showRows(const InspectorRows& rows);
    [[nodiscard]] QTableWidget* table() const { return table_; }

    // The columns of the table.
    static constexpr int TYPE_COLUMN = 0;
    static constexpr int VALUE_COLUMN = 1;
    static constexpr int DETAIL_COLUMN = 2;

signals:
    // A value was typed into row, reported as the table commits it: the
    // place it is for is still the selection start, even where a click
    // elsewhere closed the editor.
    void rowEdited(int row, const QString& text);
    // The dock's close button: the caller hides it through its command.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTableWidget* table_ = nullptr;
    // Set while showRows writes the cells, whose changes are no edits.
    bool filling_ = false;
};

} // namespace tav
