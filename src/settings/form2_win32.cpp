#include "settings/form2_win32.h"

#include <algorithm>
#include <string>

#include "settings/dialog_rules.h"
#include "settings/text_win32.h"

namespace vemu {

namespace {

constexpr wchar_t kForm2Class[] = L"Vemu.Form2";
// Control ids stay clear of IDOK and IDCANCEL, which the dialog keys (Enter,
// Escape) send: no button of this dialog is the default or the cancel one.
constexpr int kFirstControlId = 100;

constexpr DWORD kDialogStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A fixed single border with the default icon; no minimise or maximise box.
constexpr DWORD kDialogExStyle = 0;

int row_of(Setting s) {
  return static_cast<int>(s);
}

std::string decimal_point() {
  wchar_t buffer[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) <= 1) return ".";
  return narrow(buffer);
}

std::wstring window_text(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

Form2::Form2(HINSTANCE instance, SettingsStore& store, EndProgram end_program)
    : m_instance(instance), m_store(store), m_end_program(std::move(end_program)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kForm2Class;
  RegisterClassExW(&wc);

  // The client area is given in twips; the frame comes on top of it.
  HDC screen = GetDC(nullptr);
  const double dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
  const double dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  RECT frame{0, 0, twips_to_pixels(kDialogClientWidth, dpi_x),
             twips_to_pixels(kDialogClientHeight, dpi_y)};
  AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);

  CreateWindowExW(kDialogExStyle, kForm2Class, widen(kDialogCaption).c_str(), kDialogStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                  nullptr, nullptr, instance, this);
  if (m_hwnd == nullptr) return;
  build_controls();
  load();
}

Form2::~Form2() {
  if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
}

void Form2::build_controls() {
  HDC screen = GetDC(nullptr);
  const double dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
  const double dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));

  // Created in tab order: the dialog keys walk the controls in the order they
  // were made, and a control made earlier lies above a later one, so each
  // scroll bar covers the lower part of the label it reaches into.
  int id = kFirstControlId;
  for (const DialogControl& c : kDialogControls) {
    const int row = row_of(c.setting);
    const SettingRule& rule = rule_of(c.setting);
    const wchar_t* window_class = L"STATIC";
    std::wstring text = widen(c.caption);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD ex_style = 0;
    switch (c.kind) {
      case ControlKind::label:
        style |= SS_LEFT | SS_NOPREFIX;
        break;
      case ControlKind::scroll_bar:
        window_class = L"SCROLLBAR";
        style |= SBS_HORZ | WS_TABSTOP;
        break;
      case ControlKind::text_box:
        window_class = L"EDIT";
        text = std::to_wstring(rule.fallback);
        style |= ES_AUTOHSCROLL | WS_TABSTOP | (c.align == TextAlign::right ? ES_RIGHT : ES_LEFT);
        ex_style = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::button:
        window_class = L"BUTTON";
        style |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
    }
    HWND control = CreateWindowExW(
        ex_style, window_class, text.c_str(), style, twips_to_pixels(c.rect.left, dpi_x),
        twips_to_pixels(c.rect.top, dpi_y), twips_to_pixels(c.rect.width, dpi_x),
        twips_to_pixels(c.rect.height, dpi_y), m_hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), m_instance, nullptr);
    SendMessageW(control, WM_SETFONT, font, FALSE);
    if (c.kind == ControlKind::scroll_bar) {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
      info.nMin = rule.lower;
      info.nMax = rule.upper;
      info.nPage = 0;
      info.nPos = rule.fallback;
      SetScrollInfo(control, SB_CTL, &info, FALSE);
      m_scroll[row] = control;
      m_large_change[row] = c.large_change;
    } else if (c.kind == ControlKind::text_box) {
      m_text[row] = control;
    } else if (c.name == "Command1") {
      m_set = control;
    } else if (c.name == "Command2") {
      m_cancel = control;
    } else if (c.name == "Command3") {
      m_restore = control;
    }
  }
  m_focus = m_scroll[0];
}

void Form2::load() {
  m_values = read_dialog_values(m_store, decimal_point());
  set_scroll_value(0, m_values.obj);
  set_scroll_value(1, m_values.per);
  set_scroll_value(2, m_values.co);
}

int Form2::show_modal() {
  if (m_hwnd == nullptr) return 1;
  ShowWindow(m_hwnd, SW_SHOWNORMAL);
  UpdateWindow(m_hwnd);
  SetForegroundWindow(m_hwnd);
  SetFocus(m_focus);
  MSG msg;
  while (m_hwnd != nullptr && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Tab and the arrow keys move between the controls as in a dialog.
    if (m_hwnd != nullptr && IsDialogMessageW(m_hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return m_status;
}

LRESULT CALLBACK Form2::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<Form2*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->m_hwnd = hwnd;
  }
  auto* self = reinterpret_cast<Form2*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT Form2::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_HSCROLL:
      scrolled(reinterpret_cast<HWND>(lparam), LOWORD(wparam));
      return 0;
    case WM_COMMAND: {
      const auto control = reinterpret_cast<HWND>(lparam);
      const int code = HIWORD(wparam);
      if (control == nullptr) return 0;
      if (code == EN_CHANGE) {
        for (int row = 0; row < 3; ++row) {
          if (control == m_text[row]) text_changed(row);
        }
      } else if (code == BN_CLICKED) {
        if (control == m_set) set_clicked();
        if (control == m_cancel) m_end_program(0);
        if (control == m_restore) restore_clicked();
      }
      return 0;
    }
    case WM_ACTIVATE:
      // Keyboard focus comes back to the control that had it.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (HWND focus = GetFocus(); focus != nullptr && IsChild(m_hwnd, focus)) m_focus = focus;
      } else if (m_focus != nullptr) {
        SetFocus(m_focus);
      }
      return 0;
    case WM_CLOSE:
      // The close box unloads the dialog, which saves the numbers as they were
      // loaded: scroll bar changes are dropped, and stored values that were
      // out of range are replaced by their defaults.
      if (save()) DestroyWindow(m_hwnd);
      return 0;
    case WM_DESTROY:
      m_hwnd = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(m_hwnd, message, wparam, lparam);
}

int Form2::scroll_value(int row) const {
  return GetScrollPos(m_scroll[row], SB_CTL);
}

void Form2::set_scroll_value(int row, int value) {
  const SettingRule& rule = kSettingRules[row];
  value = std::clamp(value, rule.lower, rule.upper);
  // The system's scroll bar says nothing when its position is set; the change
  // handler runs here, and only for a real change, which is what ends the
  // exchange with text_changed.
  if (value == scroll_value(row)) return;
  SetScrollPos(m_scroll[row], SB_CTL, value, TRUE);
  scroll_changed(row);
}

void Form2::scrolled(HWND bar, int request) {
  const auto it = std::find(m_scroll.begin(), m_scroll.end(), bar);
  if (it == m_scroll.end()) return;
  const int row = static_cast<int>(it - m_scroll.begin());
  const SettingRule& rule = kSettingRules[row];
  const int value = scroll_value(row);
  switch (request) {
    case SB_LINELEFT:
      set_scroll_value(row, value - 1);
      break;
    case SB_LINERIGHT:
      set_scroll_value(row, value + 1);
      break;
    case SB_PAGELEFT:
      set_scroll_value(row, value - m_large_change[row]);
      break;
    case SB_PAGERIGHT:
      set_scroll_value(row, value + m_large_change[row]);
      break;
    case SB_LEFT:
      set_scroll_value(row, rule.lower);
      break;
    case SB_RIGHT:
      set_scroll_value(row, rule.upper);
      break;
    case SB_THUMBPOSITION: {
      // The value is set once the thumb is released, never during the drag.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(bar, SB_CTL, &info);
      set_scroll_value(row, info.nTrackPos);
      break;
    }
    default:
      break;
  }
}

void Form2::scroll_changed(int row) {
  const std::wstring text = std::to_wstring(scroll_value(row));
  // Setting an edit box's text puts the caret at its start, which would
  // scramble what the user goes on typing; an unchanged text is left alone
  // and a new one gets the caret at its end.
  if (window_text(m_text[row]) == text) return;
  SetWindowTextW(m_text[row], text.c_str());
  const auto end = static_cast<WPARAM>(text.size());
  SendMessageW(m_text[row], EM_SETSEL, end, static_cast<LPARAM>(end));
}

void Form2::text_changed(int row) {
  if (const auto value =
          scroll_value_for_text(kSettingRules[row], narrow(window_text(m_text[row])))) {
    set_scroll_value(row, *value);
  }
}

void Form2::set_clicked() {
  m_values.obj = static_cast<std::int16_t>(scroll_value(0));
  m_values.per = static_cast<std::int16_t>(scroll_value(1));
  m_values.co = static_cast<std::int16_t>(scroll_value(2));
  if (save()) m_end_program(0);
}

void Form2::restore_clicked() {
  for (int row = 0; row < 3; ++row) set_scroll_value(row, kSettingRules[row].fallback);
}

bool Form2::save() {
  const std::string reason = write_dialog_values(m_store, m_values);
  if (reason.empty()) return true;
  const std::wstring text = L"設定を保存できませんでした。\n" + widen(reason);
  MessageBoxW(m_hwnd, text.c_str(), widen(kDialogCaption).c_str(), MB_OK | MB_ICONERROR);
  m_status = 1;
  m_end_program(1);
  return false;
}

}  // namespace vemu
