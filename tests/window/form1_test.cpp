/*
 * Drives a real window widget inside the Qt application that main creates, which has to exist
 * before a fixture builds its form. Each test gets a new form whose callback counts instead of
 * quitting, so one form can take many ending events in a row. Size and painting tests show the
 * form and run the event loop before they read measures or pixels. Input tests skip the loop and
 * hand events straight to the form, then compare the running count.
 */
#include "window/qt/form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace vemu {
namespace {

// A Form1 whose "end the program" only counts, so a test can watch it.
class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    m_form = std::make_unique<Form1>([this](int status) {
      EXPECT_EQ(status, 0);
      ++m_ended;
    });
  }

  // sendEvent handles the event before it returns and takes no ownership, so a temporary is enough
  // and m_ended is current right afterwards.
  void send(QEvent&& e) { QApplication::sendEvent(m_form.get(), &e); }

  std::unique_ptr<Form1> m_form;
  int m_ended = 0;
};

TEST_F(Form1Test, IsTheBlackFramelessTopWindowWithoutPointer) {
  EXPECT_EQ(m_form->windowTitle(), "Form1");
  const Qt::WindowFlags flags = m_form->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  // The window type shares its word with the hint bits, so it is masked out before comparing.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // kept out of the task bar
  EXPECT_EQ(m_form->cursor().shape(), Qt::BlankCursor);
  EXPECT_EQ(m_form->measures().screen_h, 0.0f);
  EXPECT_EQ(m_form->measures().center_x, 0.0f);
}

TEST_F(Form1Test, SizeChangeSetsTheMeasuresInDevicePixels) {
  m_form->resize(800, 600);
  m_form->show();
  // Qt holds back the resize event of a hidden widget until it is shown, so the measures are read
  // only after show and this call.
  QApplication::processEvents();
  const double ratio = m_form->devicePixelRatioF();
  // In a run meant for scaling, a ratio left at 1 would let the checks below pass without testing
  // it.
  if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2") {
    ASSERT_EQ(ratio, 2.0);
  }
  EXPECT_EQ(m_form->measures().screen_h, static_cast<float>(std::lround(600 * ratio)));
  EXPECT_EQ(m_form->measures().center_x, static_cast<float>(std::lround(800 * ratio)) / 2.0f);
  EXPECT_EQ(m_form->surface().width(), std::lround(800 * ratio));
  EXPECT_EQ(m_form->surface().height(), std::lround(600 * ratio));

  m_form->resize(801, 333);  // an odd width gives half a pixel
  QApplication::processEvents();
  EXPECT_EQ(m_form->measures().screen_h, static_cast<float>(std::lround(333 * ratio)));
  // Rounding to device pixels comes before halving: 801 gives 400.5 at ratio 1, and 1602 / 2 = 801
  // at ratio 2.
  EXPECT_EQ(m_form->measures().center_x, static_cast<float>(std::lround(801 * ratio)) / 2.0f);
  EXPECT_EQ(m_form->surface().height(), std::lround(333 * ratio));
}

TEST_F(Form1Test, ShowsTheBackingImageAsItIs) {
  m_form->resize(64, 48);
  m_form->show();
  QApplication::processEvents();
  Surface& s = m_form->surface();
  s.line(3, 5, 20, 5, {0, 200, 100});
  // Both ends are the last pixel, so an image cut short or shifted at the far corner shows up.
  s.line(s.width() - 1, s.height() - 1, s.width() - 1, s.height() - 1, {0, 0, 255});
  m_form->present();

  const QImage shown = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.width(), s.width());
  ASSERT_EQ(shown.height(), s.height());
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      ASSERT_EQ(shown.pixel(x, y), s.pixel(x, y)) << "at " << x << "," << y;
    }
  }
  // Comparing the two images can't tell whether both are wrong alike, so these pin the drawn
  // colour and the black background.
  EXPECT_EQ(QColor(shown.pixel(10, 5)), QColor(0, 200, 100));
  EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::black));
}

TEST_F(Form1Test, AnyKeyPressEndsTheProgram) {
  // Tab and Backtab matter because Qt can use them to move the focus before a key handler sees
  // them.
  const int keys[] = {Qt::Key_A,  Qt::Key_Escape, Qt::Key_Tab,   Qt::Key_Backtab,
                      Qt::Key_F4, Qt::Key_Shift,  Qt::Key_Space, Qt::Key_unknown};
  const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier,
                                             Qt::ControlModifier | Qt::AltModifier,
                                             Qt::MetaModifier, Qt::KeypadModifier};
  int expected = 0;
  for (int key : keys) {
    for (Qt::KeyboardModifiers mods : modifiers) {
      send(QKeyEvent(QEvent::KeyPress, key, mods));
      // Each press must add exactly one: 8 keys with 5 modifier sets reach 40, and the repeated
      // press below makes 41.
      EXPECT_EQ(m_ended, ++expected) << "key " << key << " modifiers " << mods.toInt();
    }
  }
  send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), /*autorep=*/true));
  EXPECT_EQ(m_ended, ++expected) << "an auto-repeated press is a press";
}

TEST_F(Form1Test, AnyMouseButtonEndsTheProgram) {
  const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton,   Qt::MiddleButton,
                                     Qt::BackButton, Qt::ForwardButton, Qt::ExtraButton4};
  int expected = 0;
  for (Qt::MouseButton b : buttons) {
    send(QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), b, b, Qt::NoModifier));
    EXPECT_EQ(m_ended, ++expected) << "button " << b;
  }
  // Qt reports the second press of a double click as this type instead of a press, so it needs its
  // own check.
  send(QMouseEvent(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier));
  EXPECT_EQ(m_ended, ++expected);
}

TEST_F(Form1Test, MovingReleasingAndTheWheelDoNothing) {
  send(QMouseEvent(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier));
  send(QMouseEvent(QEvent::MouseMove, QPointF(9, 7), QPointF(9, 7), Qt::NoButton, Qt::LeftButton,
                   Qt::ShiftModifier));
  send(QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier));
  send(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier));
  send(QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false));
  send(QEvent(QEvent::Enter));
  send(QEvent(QEvent::Leave));
  // The count never goes down, so one check at the end catches a call from any event above.
  EXPECT_EQ(m_ended, 0);
}

}  // namespace
}  // namespace vemu

int main(int argc, char** argv) {
  // No display needed: the offscreen platform renders into memory.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt reads the platform variable while constructing this, so it must be set earlier.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
