// The host's windows, the tables it hands the plug-in, and loading and calling the plug-in.
#include "host.h"

#include "contract_word.h"
#include "host/host_interface.h"
#include "host_procedures.h"
#include "journal.h"

// The one host instance, shared by the window code, the tables, and the probes that read its
// hooks.
Host TheHost;

namespace {

// Registered once by CreateHostWindows; MakeHostWindows reuses it for replacement main windows.
const WCHAR kMainClass[] = L"ZaqStandInHost";
// Menu command identifiers; MainProc's WM_COMMAND compares the low word against them.
const UINT kRunPluginCommand = 100;
const UINT kExitCommand = 101;

// The 32-bit variables whose addresses the data table holds; the plug-in reads them through.
DWORD mainWindowVariable, statusWindowVariable, paneVariables[3];

// The status control's procedure as JournalStatusLine found it; StatusProc passes every message on
// to it.
WNDPROC statusDefault;

LRESULT CALLBACK StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A WM_SETTEXT with no text pointer is reported as empty text. The probe and the journal see
    // the text before the control stores it.
    if (message == WM_SETTEXT) {
        const WCHAR* text = lParam != 0 ? reinterpret_cast<const WCHAR*>(lParam) : L"";
        if (TheHost.onStatus != nullptr) TheHost.onStatus(text);
        Journal(L"status: " + OneLine(text));
    }
    return CallWindowProcW(statusDefault, window, message, wParam, lParam);
}

// The status line takes the bottom 22 pixels. The panes split the width as one quarter, then half
// of three quarters, and the last pane takes the remainder so rounding leaves no gap. Example:
// width 900 gives 225, 337 and 338.
void Layout(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    const int statusHeight = 22, width = client.right, height = client.bottom - statusHeight;
    MoveWindow(TheHost.statusWindow, 0, height, width, statusHeight, TRUE);
    MoveWindow(TheHost.panes[0], 0, 0, width / 4, height, TRUE);
    MoveWindow(TheHost.panes[1], width / 4, 0, (width * 3 / 4) / 2, height, TRUE);
    MoveWindow(TheHost.panes[2], width / 4 + (width * 3 / 4) / 2, 0, width - width / 4 - (width * 3 / 4) / 2,
               height, TRUE);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_SIZE:
            Layout(window);
            return 0;
        case WM_COMMAND:
            // The plug-in runs inside this handler, and MainProc returns only after it does; in
            // interactive mode its result is discarded.
            if (LOWORD(wParam) == kRunPluginCommand) CallPlugin();
            if (LOWORD(wParam) == kExitCommand) DestroyWindow(window);
            return 0;
        // Ends the GetMessage loop in wWinMain, which is why ReplaceHostWindows strips the old
        // window's procedure before destroying it.
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The menu is handed to CreateWindowExW, so it belongs to the main window and goes away with it.
HMENU CreateMainMenu()
{
    HMENU plugin = CreatePopupMenu();
    AppendMenuW(plugin, MF_STRING, kRunPluginCommand, L"&Выдать все статьи, отсортировав по размеру...");
    AppendMenuW(plugin, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(plugin, MF_STRING, kExitCommand, L"В&ыход");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, UINT_PTR(plugin), L"&Плагин");
    return bar;
}

}  // namespace

namespace {

// The variables the data table points at hold the handles of the host's windows as they are now.
void PointWindowVariables()
{
    // The plug-in reads these variables rather than the tables' words, so this must run again
    // after any window is replaced.
    mainWindowVariable = ContractHandle(TheHost.mainWindow, L"the main window");
    statusWindowVariable = ContractHandle(TheHost.statusWindow, L"the status window");
    for (int i = 0; i < 3; ++i) paneVariables[i] = ContractHandle(TheHost.panes[i], L"a pane");
}

}  // namespace

// Word 0 of each table is its length word; the other entries hold addresses. Because the data
// table points at the window variables, later calls to PointWindowVariables reach the plug-in
// without refilling the tables.
void FillHostTables(DWORD dataLength, DWORD functionLength)
{
    PointWindowVariables();

    TheHost.dataTable[0] = dataLength;
    TheHost.dataTable[kMainWindowWord] = ContractAddress(&mainWindowVariable, L"a window variable");
    TheHost.dataTable[kStatusWindowWord] = ContractAddress(&statusWindowVariable, L"a window variable");
    TheHost.dataTable[kDictionaryPaneWord] = ContractAddress(&paneVariables[0], L"a window variable");
    TheHost.dataTable[kTextPaneWord] = ContractAddress(&paneVariables[1], L"a window variable");
    TheHost.dataTable[kTranslationPaneWord] = ContractAddress(&paneVariables[2], L"a window variable");

    TheHost.functionTable[0] = functionLength;
    TheHost.functionTable[kFillDictionaryListWord] =
        ContractAddress(reinterpret_cast<void*>(&FillDictionaryList), L"a host procedure");
    TheHost.functionTable[kFillArticleSpansWord] =
        ContractAddress(reinterpret_cast<void*>(&FillArticleSpans), L"a host procedure");
    TheHost.functionTable[kStripTagsWord] =
        ContractAddress(reinterpret_cast<void*>(&StripTags), L"a host procedure");
}

namespace {

// An empty pane of the main window, without a limit: an export can be large.
HWND MakePane(HINSTANCE instance)
{
    // The pane's parent is TheHost.mainWindow, so the main window must already be set when this is
    // called.
    HWND pane =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL, 0,
                        0, 0, 0, TheHost.mainWindow, nullptr, instance, nullptr);
    // A limit of 0 lifts the edit control's text limit to its maximum.
    SendMessageW(pane, EM_SETLIMITTEXT, 0, 0);
    return pane;
}

// The main window with its status line and panes, for the one class registered at start.
bool MakeHostWindows(HINSTANCE instance)
{
    TheHost.mainWindow =
        CreateWindowExW(0, kMainClass, L"Словарь — стенд для плагина ZAQ.ZAQ", WS_OVERLAPPEDWINDOW,
                        CW_USEDEFAULT, CW_USEDEFAULT, 900, 600, nullptr, CreateMainMenu(), instance, nullptr);
    if (TheHost.mainWindow == nullptr) return false;
    TheHost.statusWindow =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_SUNKEN | SS_LEFTNOWORDWRAP, 0, 0, 0, 0,
                        TheHost.mainWindow, nullptr, instance, nullptr);
    // Made after the main window, which they are children of.
    for (HWND& pane : TheHost.panes) pane = MakePane(instance);
    SendMessageW(TheHost.panes[1], WM_SETTEXT, 0, LPARAM(L"Меню «Плагин» запускает ZAQ.ZAQ."));
    // The status line and panes were created with no size, so they are placed here explicitly.
    Layout(TheHost.mainWindow);
    return true;
}

}  // namespace

// The class can be registered only once per process, so a second call fails here; replacement
// windows go through MakeHostWindows instead.
bool CreateHostWindows(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kMainClass;
    if (!RegisterClassExW(&windowClass)) return false;
    return MakeHostWindows(instance);
}

bool ReplaceHostWindows()
{
    // The old window is kept until the new one exists, so the new handle cannot reuse the old
    // window's value.
    const HWND old = TheHost.mainWindow;
    if (!MakeHostWindows(GetModuleHandleW(nullptr))) return false;
    PointWindowVariables();
    // Its own close handling must not end the host's message loop: taken out of its class first.
    SetWindowLongPtrW(old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
    // Destroying the old main window also destroys its child status line and panes.
    DestroyWindow(old);
    ShowWindow(TheHost.mainWindow, SW_SHOWNORMAL);
    return true;
}

void ReplaceHostPanes()
{
    for (HWND& pane : TheHost.panes) {
        // Each pane is replaced in turn, so at each step the old and new panes exist together.
        const HWND old = pane;  // destroyed once the new one is made, so its handle is not reused
        pane = MakePane(GetModuleHandleW(nullptr));
        DestroyWindow(old);
    }
    PointWindowVariables();
    Layout(TheHost.mainWindow);
}

void PointMainWindowVariable(bool atADeadWindow)
{
    HWND window = TheHost.mainWindow;
    if (atADeadWindow) {
        // A window that is created and immediately destroyed, so its handle once named a real
        // window and now names none.
        window =
            CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        DestroyWindow(window);
    }
    mainWindowVariable = ContractHandle(window, L"the main window");
}

// Call it once per status window: it saves the window's present procedure as the one StatusProc
// forwards to.
void JournalStatusLine()
{
    statusDefault = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(TheHost.statusWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StatusProc)));
}

bool LoadPlugin(const std::wstring& path, std::wstring& error)
{
    TheHost.plugin = LoadLibraryW(path.c_str());
    if (TheHost.plugin == nullptr) {
        error = L"cannot load the plug-in " + path;
        return false;
    }
    // Ordinal 1 is looked up by number through MAKEINTRESOURCEA, not by name. If it is missing,
    // the library stays loaded.
    TheHost.entry = reinterpret_cast<PluginEntry>(
        reinterpret_cast<void*>(GetProcAddress(TheHost.plugin, MAKEINTRESOURCEA(1))));
    if (TheHost.entry == nullptr) {
        error = L"the plug-in has no export at ordinal 1";
        return false;
    }
    return true;
}

INT_PTR CallPlugin()
{
    // Both tables are passed as pointers to their length words.
    return TheHost.entry(TheHost.dataTable, TheHost.functionTable);
}
