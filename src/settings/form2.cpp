#include "settings/form2.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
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

int row_of(Setting s) {
  return static_cast<int>(s);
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
};

}  // namespace

void end_process(int status) {
  std::_Exit(status);
}

Form2::Form2(SettingsStore& store, EndProgram end_program)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_store(store),
      m_end_program(std::move(end_program)) {
  setObjectName("Form2");
  setWindowTitle(qstr(kDialogCaption));
  setFixedSize(twips_to_pixels(kDialogClientWidth, logicalDpiX()),
               twips_to_pixels(kDialogClientHeight, logicalDpiY()));
  build_controls();
  load();
}

void Form2::build_controls() {
  const double dpi_x = logicalDpiX();
  const double dpi_y = logicalDpiY();
  QWidget* previous = nullptr;
  for (const DialogControl& c : kDialogControls) {
    QWidget* w = nullptr;
    const int row = row_of(c.setting);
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
        auto* button = new QPushButton(qstr(c.caption), this);
        // No button answers Enter for the whole dialog.
        button->setAutoDefault(false);
        button->setDefault(false);
        if (c.name == "Command1") m_set = button;
        if (c.name == "Command2") m_cancel = button;
        if (c.name == "Command3") m_restore = button;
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

  for (int row = 0; row < 3; ++row) {
    connect(m_scroll[row], &QScrollBar::valueChanged, this, [this, row] { scroll_changed(row); });
    connect(m_text[row], &QLineEdit::textChanged, this, [this, row] { text_changed(row); });
  }
  connect(m_set, &QPushButton::clicked, this, &Form2::set_clicked);
  connect(m_cancel, &QPushButton::clicked, this, &Form2::cancel_clicked);
  connect(m_restore, &QPushButton::clicked, this, &Form2::restore_clicked);

  m_scroll[0]->setFocus();
}

void Form2::load() {
  const std::string decimal_point = QLocale().decimalPoint().toStdString();
  m_values = read_dialog_values(m_store, decimal_point);
  m_scroll[0]->setValue(m_values.obj);
  m_scroll[1]->setValue(m_values.per);
  m_scroll[2]->setValue(m_values.co);
}

// QScrollBar reports a change only when the value really changes, which is
// what ends the exchange between this handler and text_changed: the text
// written here sets the same value again, and that reports nothing.
void Form2::scroll_changed(int row) {
  m_text[row]->setText(QString::number(m_scroll[row]->value()));
}

void Form2::text_changed(int row) {
  const std::string text = m_text[row]->text().toStdString();
  if (const auto value = scroll_value_for_text(kSettingRules[row], text)) {
    m_scroll[row]->setValue(*value);
  }
}

void Form2::set_clicked() {
  m_values.obj = static_cast<std::int16_t>(m_scroll[0]->value());
  m_values.per = static_cast<std::int16_t>(m_scroll[1]->value());
  m_values.co = static_cast<std::int16_t>(m_scroll[2]->value());
  if (save()) m_end_program(0);
}

void Form2::cancel_clicked() {
  m_end_program(0);
}

void Form2::restore_clicked() {
  for (int row = 0; row < 3; ++row) m_scroll[row]->setValue(kSettingRules[row].fallback);
}

bool Form2::save() {
  const std::string reason = write_dialog_values(m_store, m_values);
  if (reason.empty()) return true;
  // stderr is unbuffered, so the line is out before the process ends.
  std::fprintf(stderr, "vemu: %s\n", reason.c_str());
  m_end_program(1);
  return false;
}

// The close box unloads the dialog, which saves the numbers as they were
// loaded: scroll bar changes are dropped, and stored values that were out of
// range are replaced by their defaults. The start-up then ends the program.
void Form2::closeEvent(QCloseEvent* event) {
  save();
  event->accept();
}

}  // namespace vemu
