#include "settings/qt/form2.h"

#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/dialog_rules.h"

namespace vemu {

namespace {

QString qstr(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A horizontal scroll bar whose keys step the way the bar reads: Right and
// Down towards the maximum, Left and Up towards the minimum, Page Down and
// Page Up by the large change. Qt's own scroll bar steps its horizontal
// arrow keys the other way round.
class HorizontalBar : public QScrollBar {
 public:
  explicit HorizontalBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
      case Qt::Key_Right:
      case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
      case Qt::Key_Left:
      case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
      case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
      case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
      default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    triggerAction(action);
    event->accept();
  }

  // The platform's look draws no focus on a scroll bar; a keyboard user
  // must still see which bar the arrow keys move. A frame in the highlight
  // colour, inside the bar so that the layout stays as it is.
  void paintEvent(QPaintEvent* event) override {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

// A button that Enter clicks as well as Space, while it has the focus; Enter
// elsewhere in the dialog still clicks nothing, as no button is the default.
class Button : public QPushButton {
 public:
  Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setAutoDefault(false);
    setDefault(false);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

Form2::Form2(SettingsStore& store, EndProgram end_program)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dialog(store, *this, std::move(end_program)) {
  setObjectName("Form2");
  setWindowTitle(qstr(kDialogCaption));
  // Vemu's own icon at every size it is drawn at, built into the program.
  QIcon icon;
  for (const QString& file : QDir(":/icon").entryList({"vemu-*.png"}))
    icon.addFile(":/icon/" + file);
  setWindowIcon(icon);
  setFixedSize(twips_to_pixels(kDialogClientWidth, logicalDpiX()),
               twips_to_pixels(kDialogClientHeight, logicalDpiY()));
  build_controls();
  m_dialog.load();
}

void Form2::build_controls() {
  const double dpi_x = logicalDpiX();
  const double dpi_y = logicalDpiY();
  QWidget* previous = nullptr;
  for (const DialogControl& c : kDialogControls) {
    QWidget* w = nullptr;
    const std::size_t row = index_of(c.setting);
    const SettingRule& rule = rule_of(c.setting);
    switch (c.kind) {
      case ControlKind::label: {
        auto* label = new QLabel(qstr(c.caption), this);
        // A scroll bar covers the lower part of some labels; the caption sits
        // at the top so that it stays readable.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
      }
      case ControlKind::scroll_bar: {
        auto* bar = new HorizontalBar(this);
        bar->setRange(rule.lower, rule.upper);
        bar->setSingleStep(1);
        bar->setPageStep(c.large_change);
        bar->setValue(rule.fallback);
        // The value, and so the text box, follows the thumb only once it is
        // released, not during a drag.
        bar->setTracking(false);
        bar->setFocusPolicy(Qt::StrongFocus);
        m_scroll[row] = bar;
        w = bar;
        break;
      }
      case ControlKind::text_box: {
        auto* edit = new QLineEdit(QString::number(rule.fallback), this);
        edit->setAlignment(c.align == TextAlign::right ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
        m_text[row] = edit;
        w = edit;
        break;
      }
      case ControlKind::button: {
        // No button answers Enter for the whole dialog; the focused one does.
        auto* button = new Button(qstr(c.caption), this);
        connect(button, &QPushButton::clicked, this,
                [this, action = c.action] { m_dialog.clicked(action); });
        w = button;
        break;
      }
    }
    w->setObjectName(qstr(c.name));
    w->setGeometry(twips_to_pixels(c.rect.left, dpi_x), twips_to_pixels(c.rect.top, dpi_y),
                   twips_to_pixels(c.rect.width, dpi_x), twips_to_pixels(c.rect.height, dpi_y));
    if (w->focusPolicy() != Qt::NoFocus) {
      if (previous != nullptr) setTabOrder(previous, w);
      previous = w;
    }
  }
  // Where a scroll bar and a label overlap, the scroll bar lies on top.
  for (QScrollBar* bar : m_scroll) bar->raise();
  // A screen reader names a row's scroll bar and text box by the label over
  // them (a number alone says nothing), and the buttons by their captions.
  for (const DialogControl& c : kDialogControls) {
    if (!c.names_row) continue;
    const std::size_t row = index_of(*c.names_row);
    m_scroll[row]->setAccessibleName(qstr(c.caption));
    m_text[row]->setAccessibleName(qstr(c.caption));
    if (auto* label = findChild<QLabel*>(qstr(c.name))) label->setBuddy(m_scroll[row]);
  }

  for (Setting s : kSettings) {
    connect(m_scroll[index_of(s)], &QScrollBar::valueChanged, this,
            [this, s] { m_dialog.scroll_changed(s); });
    connect(m_text[index_of(s)], &QLineEdit::textChanged, this,
            [this, s] { m_dialog.text_changed(s); });
  }

  m_scroll[0]->setFocus();
}

int Form2::scroll_value(Setting s) const {
  return m_scroll[index_of(s)]->value();
}

// QScrollBar reports a change only when the value really changes, as the
// dialog's rules expect.
void Form2::set_scroll_value(Setting s, int value) {
  m_scroll[index_of(s)]->setValue(value);
}

std::string Form2::text(Setting s) const {
  return m_text[index_of(s)]->text().toStdString();
}

void Form2::set_text(Setting s, std::string_view text) {
  m_text[index_of(s)]->setText(qstr(text));
}

std::string Form2::decimal_point() const {
  return QLocale().decimalPoint().toStdString();
}

void Form2::report_save_failure(std::string_view reason) {
  // stderr is unbuffered, so the line is out before the process ends.
  std::fprintf(stderr, "vemu: %.*s\n", static_cast<int>(reason.size()), reason.data());
  // Started from a menu nobody reads stderr, and a window that simply went
  // away would look like success: the reason is shown until the user has
  // seen it, as the Windows dialog does.
  QMessageBox::critical(this, qstr(kDialogCaption),
                        QStringLiteral("設定を保存できませんでした。\n") + qstr(reason));
}

// The close box unloads the dialog, which saves the numbers as they were
// loaded. The start-up then ends the program.
void Form2::closeEvent(QCloseEvent* event) {
  m_dialog.close_box();
  event->accept();
}

}  // namespace vemu
