/*
 * Follows a path through a fresh ProcessExplorer: each component is looked up in the rows that the
 * activation before it left, then activated. The walk stops at the first component it cannot
 * follow, and success and failure alike leave through describe, which copies the explorer's state.
 * Nothing is rolled back on failure, so pick keeps what earlier activations stored.
 */
#include "dialogs/explorer_walk.h"

namespace tav {

ExplorerWalkResult walkExplorerPath(ToolHelp& toolHelp, ProcessPick& pick, std::string_view path) {
    ProcessExplorer explorer(toolHelp, pick);
    explorer.open();
    ExplorerWalkResult result;
    // Whether the walk ends or fails, the result shows the level reached.
    auto describe = [&explorer, &result](bool ok) {
        result.ok = ok;
        result.level = explorer.level();
        result.headers = explorer.headers();
        result.rows = explorer.rows();
        result.explorerPath = explorer.explorerPath();
        result.pathText = explorer.pathText();
        return result;
    };
    bool pickedLeaf = false;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string component(path.substr(0, slash));
        // Each round takes its component and the slash after it, or all that is left, so the loop
        // ends.
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        // Tested before pickedLeaf, so a slash after a picked entry is no error.
        if (component.empty()) {
            continue;
        }
        if (pickedLeaf) {
            result.failedComponent = component;
            result.error = "\"" + component + "\" follows a picked entry, which has nothing below it";
            return describe(false);
        }
        const std::vector<ListRow>& rows = explorer.rows();
        std::size_t index = 0;
        // The first match wins: of two rows with the same name, the later one cannot be reached.
        while (index < rows.size() && rows[index].columns[0] != component) {
            ++index;
        }
        if (index == rows.size()) {
            result.failedComponent = component;
            result.error = "\"" + component + "\" matches no entry of the " + explorer.headers()[0] + " list";
            return describe(false);
        }
        // Read before activate, which may replace the rows that this reference looks into.
        pickedLeaf = rows[index].kind == ITEM_FILE;
        if (!explorer.activate(index)) {
            result.failedComponent = component;
            result.error = "\"" + component + "\" would make the path too long";
            return describe(false);
        }
    }
    return describe(true);
}

} // namespace tav
