#pragma once
// The numbers that key the command dispatch: control ids of the main window,
// the menu command identifiers, the private notification message and the
// notification codes the dispatch looks at. The menus, the context menu, the
// title and status-field clicks and the input box all send one of these.

namespace tav {

// Dialog results and the close button.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Controls of the main window.
inline constexpr int ID_UPPER_TITLE = 1001;    // title of upperPane; a click is a command
inline constexpr int ID_LOWER_TITLE = 1002;    // title of lowerPane
inline constexpr int ID_POSITION_FIELD = 1003; // status field: selection start
inline constexpr int ID_SIZE_FIELD = 1004;     // status field: selection length or buffer size
inline constexpr int ID_VALUE_FIELD = 1005;    // status field: value of the first selected bytes
inline constexpr int ID_UPPER_PANE = 1006;     // pane window of upperPane
inline constexpr int ID_LOWER_PANE = 1007;     // pane window of lowerPane
inline constexpr int ID_ABOUT_NAME = 1008;     // About box: first edit line
inline constexpr int ID_ABOUT_VERSION = 1009;  // About box: second edit line
inline constexpr int ID_TOP_LINE_LEFT = 1010;
inline constexpr int ID_TOP_LINE_RIGHT = 1011;
inline constexpr int ID_PRIMARY_LINE = 1012;
inline constexpr int ID_SECONDARY_LINE = 1013;
inline constexpr int ID_ACCENT_LINE = 1014;
inline constexpr int ID_INPUT_LINE = 1015;
inline constexpr int ID_STATUS_LINE = 1016;
inline constexpr int ID_UP_DOWN = 1017;     // the up-down control on the menu bar
inline constexpr int ID_INPUT_BOX = 1018;   // the input box (combo box with edit field)
inline constexpr int ID_OBJECT_LIST = 1019; // chooser list
inline constexpr int ID_PATH_BOX = 1020;    // chooser path display

// Menu commands.
inline constexpr int IDM_EXIT = 40000;
inline constexpr int IDM_ABOUT = 40001;
inline constexpr int IDM_ROTATE_SCREEN = 40003;
inline constexpr int IDM_EXIT_ON_CLOSE = 40004;
inline constexpr int IDM_NEW = 40005;
inline constexpr int IDM_OPEN_FILE = 40006;
inline constexpr int IDM_OPEN_PROCESS = 40007;
inline constexpr int IDM_SAVE = 40008;
inline constexpr int IDM_UNDO = 40010;
inline constexpr int IDM_UNDO_ALL = 40011;
inline constexpr int IDM_COPY = 40012;
inline constexpr int IDM_PASTE = 40013;
inline constexpr int IDM_SELECT_ALL = 40014;
inline constexpr int IDM_FIND = 40015;
inline constexpr int IDM_FIND_NEXT = 40016;
inline constexpr int IDM_FILL = 40017;
inline constexpr int IDM_WRITE = 40018;
inline constexpr int IDM_XOR = 40019;
inline constexpr int IDM_AND = 40020;
inline constexpr int IDM_CLEAR_HISTORY = 40021;
inline constexpr int IDM_REDO = 40022;
inline constexpr int IDM_PASTE_SPECIAL = 40023;
inline constexpr int IDM_FIND_PREVIOUS = 40024;
inline constexpr int IDM_BACK_TO_START = 40025;
// The six view switches stand in the order of the six view flags of the
// settings; the menu state walks them by index.
inline constexpr int IDM_SHOW_OFFSET = 40031;
inline constexpr int IDM_SHOW_BYTES = 40032;
inline constexpr int IDM_SHOW_CHARS = 40033;
inline constexpr int IDM_SHOW_DIFFS = 40034;
inline constexpr int IDM_SHOW_INPUT = 40035;
inline constexpr int IDM_ZOOM_IN = 40036;
inline constexpr int IDM_GO_TO = 40037;
inline constexpr int IDM_BOOKMARK_INSERT = 40039;
// Jump to bookmark n is IDM_BOOKMARK_FIRST + n, n = 0 (oldest) .. 7 (newest).
inline constexpr int IDM_BOOKMARK_FIRST = 40040;
inline constexpr int IDM_BOOKMARK_LAST = 40047;
inline constexpr int IDM_BOOKMARK_RESET = 40049;
inline constexpr int IDM_EXPORT_PATCHES = 40060;
inline constexpr int IDM_IMPORT_PATCHES = 40061;
inline constexpr int IDM_RECOVER_EDITS = 40062;
// View > Inspector: the panel of the bytes at the selection start as every type.
inline constexpr int IDM_INSPECTOR = 40070;
// Opens a file placed at the address typed into the input box.
inline constexpr int IDM_OPEN_AT_ADDRESS = 40091;
// Reads the active process buffer's mappings afresh.
inline constexpr int IDM_REFRESH = 40092;

// The tray icon's callback and a second start's show request arrive as this
// message; its parameter SHOW_REQUEST (a left press) asks to show the windows.
inline constexpr int WM_USER_NOTIFY = 1025;
inline constexpr int SHOW_REQUEST = 513;

// Notification codes.
inline constexpr int CBN_SELCHANGE = 1;   // the input box's selection changed
inline constexpr int UDN_DELTAPOS = -722; // the up-down control asks for a change

// The end code of the main loop after Exit.
inline constexpr int EXIT_CODE = IDM_EXIT;

} // namespace tav
