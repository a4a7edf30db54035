#include "window/win32/form1.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "window/screen_placement.h"

namespace vemu {

namespace {

constexpr wchar_t kForm1Class[] = L"Vemu.Form1";
constexpr wchar_t kCoverClass[] = L"Vemu.Cover";

// A 32 by 32 pointer whose transparency mask is all ones and colour mask all
// zeros: nothing of it shows.
HCURSOR make_blank_cursor(HINSTANCE instance) {
  std::array<std::uint8_t, 32 * 32 / 8> and_mask;
  std::array<std::uint8_t, 32 * 32 / 8> xor_mask{};
  and_mask.fill(0xFF);
  return CreateCursor(instance, 0, 0, 32, 32, and_mask.data(), xor_mask.data());
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto& found = *reinterpret_cast<std::pair<std::vector<ScreenRect>, std::size_t>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    if (info.dwFlags & MONITORINFOF_PRIMARY) found.second = found.first.size();
    found.first.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  return TRUE;
}

ScreenPlacement place_on_monitors() {
  std::pair<std::vector<ScreenRect>, std::size_t> found{{}, 0};
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&found));
  if (found.first.empty()) {
    // Without a monitor list the primary screen's size still gives the area.
    found.first.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  }
  return place_windows(found.first, found.second);
}

}  // namespace

Form1::Form1(HINSTANCE instance, EndProgram end_program)
    : m_instance(instance), m_end_program(std::move(end_program)) {
  m_blank_cursor = make_blank_cursor(instance);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = m_blank_cursor;
  // The program's own icon (resource 1), for whatever lists the window.
  wc.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kForm1Class;
  RegisterClassExW(&wc);
  wc.lpszClassName = kCoverClass;
  RegisterClassExW(&wc);
}

Form1::~Form1() {
  for (HWND cover : m_covers) DestroyWindow(cover);
  if (m_form1 != nullptr) DestroyWindow(m_form1);
  if (m_blank_cursor != nullptr) DestroyCursor(m_blank_cursor);
}

bool Form1::show() {
  if (!place()) return false;
  ShowWindow(m_form1, SW_SHOW);
  SetForegroundWindow(m_form1);
  SetFocus(m_form1);
  UpdateWindow(m_form1);
  return true;
}

bool Form1::place() {
  const ScreenPlacement placement = place_on_monitors();
  if (!placement.form1) return false;
  // A popup without frame, above everything, with no task-bar button.
  constexpr DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  constexpr DWORD ex_style = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  const ScreenRect& r = *placement.form1;
  if (m_form1 == nullptr) {
    // The window also records itself in m_form1 while it is being created.
    m_form1 = CreateWindowExW(ex_style, kForm1Class, L"Form1", style, r.x, r.y, r.width, r.height,
                              nullptr, nullptr, m_instance, this);
    if (m_form1 == nullptr) return false;
  } else {
    // Its size message gives the frame loop the new measures for the next
    // frame.
    SetWindowPos(m_form1, HWND_TOPMOST, r.x, r.y, r.width, r.height, SWP_NOACTIVATE);
  }
  // The new covers are up before the old ones go, so that no monitor shows
  // the desktop in between.
  std::vector<HWND> covers;
  for (const ScreenRect& c : placement.covers) {
    HWND cover = CreateWindowExW(ex_style, kCoverClass, L"", style, c.x, c.y, c.width, c.height,
                                 nullptr, nullptr, m_instance, this);
    if (cover == nullptr) continue;
    // Where a cover overlaps the primary monitor it stays below Form1.
    SetWindowPos(cover, m_form1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    covers.push_back(cover);
  }
  m_covers.swap(covers);
  for (HWND old : covers) DestroyWindow(old);
  return true;
}

LRESULT CALLBACK Form1::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Form1*>(create->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Known before CreateWindowExW returns, for the size message sent within it.
    if (self->m_form1 == nullptr) self->m_form1 = hwnd;
  }
  auto* self = reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->handle(hwnd, message, wparam, lparam);
}

LRESULT Form1::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // Any key, with any modifiers, and any mouse button end the program at
    // once, over the cover windows as well.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      m_end_program(0);
      return 0;
    case WM_SETCURSOR:
      SetCursor(m_blank_cursor);
      return TRUE;
    case WM_DISPLAYCHANGE:
      // A new resolution, or monitors added or gone: the windows follow the
      // monitors as they are now. Every top-level window hears of it; Form1
      // answers for all.
      if (hwnd == m_form1) place();
      return 0;
    case WM_SIZE:
      if (hwnd == m_form1) {
        const int width = LOWORD(lparam);
        const int height = HIWORD(lparam);
        m_surface.resize(width, height);
        m_measures.screen_h = static_cast<float>(height);
        m_measures.center_x = static_cast<float>(width) / 2;
      }
      return 0;
    case WM_ERASEBKGND:
      // Form1's paint covers every pixel; the covers keep the black brush.
      if (hwnd == m_form1) return 1;
      break;
    case WM_PAINT:
      if (hwnd == m_form1) {
        paint(hwnd);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void Form1::send(HDC dc, const RECT& r) {
  const int left = std::max(0, static_cast<int>(r.left));
  const int top = std::max(0, static_cast<int>(r.top));
  const int right = std::min(m_surface.width(), static_cast<int>(r.right));
  const int bottom = std::min(m_surface.height(), static_cast<int>(r.bottom));
  if (right <= left || bottom <= top) return;
  // The image is handed over from the rectangle's first row on, as a DIB of
  // just its rows: the source position then reads the same whichever way a
  // system counts the rows of a top-down DIB.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = m_surface.stride();
  // Negative: the rows run from the top, as the surface keeps them.
  info.bmiHeader.biHeight = -(bottom - top);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const std::uint32_t* rows = m_surface.bits() + static_cast<std::size_t>(top) *
                                                     static_cast<std::size_t>(m_surface.stride());
  // 0xFFRRGGBB in memory is the blue, green, red, unused order of a 32-bit DIB.
  SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(right - left),
                    static_cast<DWORD>(bottom - top), left, 0, 0, static_cast<UINT>(bottom - top),
                    rows, &info, DIB_RGB_COLORS);
}

void Form1::paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // One copy of the update region's bounds: the paint DC is clipped to the
  // update region itself, so only its rectangles reach the window, and the
  // system walks them once instead of once per call.
  send(dc, ps.rcPaint);
  EndPaint(hwnd, &ps);
}

void Form1::send_changed() {
  // Bands of 16 rows, runs joined over gaps of up to 32 pixels: every call
  // into the system costs far more than the pixels it copies (under Wine a
  // busy 1920x1080 frame fell from some 1550 rectangles to 480 and the
  // saver's processor time by a fifth, with no more for the X server, which
  // is sent the bounds of the frame's drawing either way).
  m_surface.take_changed(m_changed, Surface::Grain{4, 8});
  if (m_changed.empty()) return;
  // Straight to the window, not through its update region: under Wine,
  // invalidating the 1500 rectangles of a busy 1920x1080 frame as a region
  // and painting through it took more than a fifth of a core (still 14 %
  // with the region built band by band), against under 3 % for the whole
  // saver this way. A window DC is clipped to what is visible, and whatever
  // is covered now is painted when it shows again.
  HDC dc = GetDC(m_form1);
  if (dc == nullptr) {
    InvalidateRect(m_form1, nullptr, FALSE);
    return;
  }
  for (const Surface::Area& a : m_changed) send(dc, RECT{a.left, a.top, a.right, a.bottom});
  ReleaseDC(m_form1, dc);
}

EventPump::Status Form1::pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return Status::ended;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return Status::running;
}

EventPump::Status Form1::process_pending() {
  if (m_form1 != nullptr) {
    send_changed();
    // And what a paint from outside (an uncovering, a new size) asks for.
    UpdateWindow(m_form1);
  }
  return pump();
}

EventPump::Status Form1::wait_and_process(int timeout_ms) {
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeout_ms < 0 ? 0 : timeout_ms),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return pump();
}

}  // namespace vemu
