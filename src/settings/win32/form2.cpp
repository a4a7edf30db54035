#include "settings/win32/form2.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "settings/dialog_rules.h"
#include "settings/win32/text.h"

namespace vemu {

namespace {

constexpr wchar_t kForm2Class[] = L"Vemu.Form2";
// Control ids stay clear of IDOK and IDCANCEL, which the dialog keys (Enter,
// Escape) send: no button of this dialog is the default or the cancel one.
constexpr int kFirstControlId = 100;

// Sent to a window whose monitor's resolution changed, or that moved to a
// monitor of another resolution (older headers lack the name).
constexpr UINT kDpiChanged = 0x02E0;

constexpr DWORD kDialogStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A fixed single border with the default icon; no minimise or maximise box.
constexpr DWORD kDialogExStyle = 0;

std::wstring window_text(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The captions are Japanese. A Japanese system's own font for dialogs draws
// them; another system's (Tahoma, Segoe UI) may have no Japanese glyphs, and
// every caption would show as boxes. There a Japanese UI font is asked for
// instead, the first of these that is installed, at the size a Japanese
// system gives its dialogs; with none of them, the font mapper picks any font
// of the Japanese character set.
constexpr const wchar_t* kJapaneseUiFaces[] = {L"Yu Gothic UI", L"MS UI Gothic", L"MS Gothic"};
constexpr int kJapaneseUiPoints = 9;

bool font_installed(HDC dc, const wchar_t* face) {
  LOGFONTW query{};
  query.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(
      dc, &query,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// The captions' font for a monitor of `dpi` dots per inch.
HFONT captions_font(int dpi) {
  LOGFONTW face{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
  HDC screen = GetDC(nullptr);
  // The system made its font for the resolution the program started at.
  const int start_dpi = GetDeviceCaps(screen, LOGPIXELSY);
  if (face.lfCharSet != SHIFTJIS_CHARSET) {
    face.lfCharSet = SHIFTJIS_CHARSET;
    face.lfHeight = -MulDiv(kJapaneseUiPoints, start_dpi, 72);
    face.lfFaceName[0] = L'\0';
    for (const wchar_t* name : kJapaneseUiFaces) {
      if (font_installed(screen, name)) {
        lstrcpynW(face.lfFaceName, name, LF_FACESIZE);
        break;
      }
    }
  }
  ReleaseDC(nullptr, screen);
  face.lfHeight = MulDiv(face.lfHeight, dpi, start_dpi);
  return CreateFontIndirectW(&face);
}

}  // namespace

Form2::Form2(HINSTANCE instance, SettingsStore& store, EndProgram end_program)
    : m_instance(instance), m_dialog(store, *this, std::move(end_program)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The program's own icon (resource 1), at the sizes the system asks for.
  wc.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_SHARED));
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
  m_dialog.load();
}

void Form2::rescale(int dpi, const RECT& suggested) {
  // The same twips at the new resolution, and the font grown with it.
  HFONT font = captions_font(dpi);
  int id = kFirstControlId;
  for (const DialogControl& c : kDialogControls) {
    HWND control = GetDlgItem(m_hwnd, id++);
    MoveWindow(control, twips_to_pixels(c.rect.left, dpi), twips_to_pixels(c.rect.top, dpi),
               twips_to_pixels(c.rect.width, dpi), twips_to_pixels(c.rect.height, dpi), FALSE);
    if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (m_font != nullptr) DeleteObject(m_font);
  m_font = font;
  SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

Form2::~Form2() {
  if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
  if (m_font != nullptr) DeleteObject(m_font);
}

void Form2::build_controls() {
  HDC screen = GetDC(nullptr);
  const double dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
  const double dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  m_font = captions_font(static_cast<int>(dpi_y));
  const auto font = reinterpret_cast<WPARAM>(m_font);

  // Created in tab order: the dialog keys walk the controls in the order they
  // were made, and a control made earlier lies above a later one, so each
  // scroll bar covers the lower part of the label it reaches into.
  int id = kFirstControlId;
  for (const DialogControl& c : kDialogControls) {
    const std::size_t row = index_of(c.setting);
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
    }
  }
  m_focus = m_scroll[0];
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
        for (Setting s : kSettings) {
          if (control == m_text[index_of(s)]) m_dialog.text_changed(s);
        }
      } else if (code == BN_CLICKED) {
        // Control ids follow the table, so the id names the button's row.
        const auto row = static_cast<std::size_t>(GetDlgCtrlID(control) - kFirstControlId);
        if (row < kDialogControls.size()) m_dialog.clicked(kDialogControls[row].action);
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
    case kDpiChanged:
      rescale(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_CLOSE:
      // The close box unloads the dialog, which saves the numbers as they were
      // loaded.
      if (m_dialog.close_box()) DestroyWindow(m_hwnd);
      return 0;
    case WM_DESTROY:
      m_hwnd = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(m_hwnd, message, wparam, lparam);
}

int Form2::scroll_value(Setting s) const {
  return GetScrollPos(m_scroll[index_of(s)], SB_CTL);
}

void Form2::set_scroll_value(Setting s, int value) {
  const SettingRule& rule = rule_of(s);
  value = std::clamp(value, rule.lower, rule.upper);
  // The system's scroll bar says nothing when its position is set; the change
  // handler runs here, and only for a real change.
  if (value == scroll_value(s)) return;
  SetScrollPos(m_scroll[index_of(s)], SB_CTL, value, TRUE);
  m_dialog.scroll_changed(s);
}

void Form2::scrolled(HWND bar, int request) {
  const auto it = std::find(m_scroll.begin(), m_scroll.end(), bar);
  if (it == m_scroll.end()) return;
  const Setting s = kSettings[static_cast<std::size_t>(it - m_scroll.begin())];
  const SettingRule& rule = rule_of(s);
  const int value = scroll_value(s);
  const int large_change = m_large_change[index_of(s)];
  switch (request) {
    case SB_LINELEFT:
      set_scroll_value(s, value - 1);
      break;
    case SB_LINERIGHT:
      set_scroll_value(s, value + 1);
      break;
    case SB_PAGELEFT:
      set_scroll_value(s, value - large_change);
      break;
    case SB_PAGERIGHT:
      set_scroll_value(s, value + large_change);
      break;
    case SB_LEFT:
      set_scroll_value(s, rule.lower);
      break;
    case SB_RIGHT:
      set_scroll_value(s, rule.upper);
      break;
    case SB_THUMBPOSITION: {
      // The value is set once the thumb is released, never during the drag.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(bar, SB_CTL, &info);
      set_scroll_value(s, info.nTrackPos);
      break;
    }
    default:
      break;
  }
}

std::string Form2::text(Setting s) const {
  return narrow(window_text(m_text[index_of(s)]));
}

void Form2::set_text(Setting s, std::string_view utf8) {
  const std::wstring text = widen(utf8);
  HWND edit = m_text[index_of(s)];
  // Setting an edit box's text puts the caret at its start, which would
  // scramble what the user goes on typing; an unchanged text is left alone
  // and a new one gets the caret at its end.
  if (window_text(edit) == text) return;
  SetWindowTextW(edit, text.c_str());
  const auto end = static_cast<WPARAM>(text.size());
  SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
}

std::string Form2::decimal_point() const {
  wchar_t buffer[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) <= 1) return ".";
  return narrow(buffer);
}

void Form2::report_save_failure(std::string_view reason) {
  const std::wstring text = L"設定を保存できませんでした。\n" + widen(reason);
  MessageBoxW(m_hwnd, text.c_str(), widen(kDialogCaption).c_str(), MB_OK | MB_ICONERROR);
  m_status = 1;
}

}  // namespace vemu
