#pragma once
// A window's row as a user reads it: the row of the layout that holds a control, its labels by
// their text, boxes and lists as [name], tick boxes as (caption), buttons as <caption>; controls
// hidden on purpose are left out. Captions and units are tested against the texts they must show.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace row_text {

inline bool HiddenOnPurpose(const QWidget* w) {
  return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}

inline std::string Render(QLayoutItem* item);

inline std::string RenderWidget(QWidget* w) {
  if (HiddenOnPurpose(w)) return "";
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr)
    return "[" + w->objectName().toStdString() + "]";
  if (auto* c = qobject_cast<QCheckBox*>(w)) return "(" + c->text().toStdString() + ")";
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return "<" + b->text().toStdString() + ">";
  return "";
}

inline std::string Render(QLayoutItem* item) {
  if (item == nullptr) return "";
  if (item->widget() != nullptr) return RenderWidget(item->widget());
  std::string text;
  if (QLayout* l = item->layout())
    for (int i = 0; i < l->count(); ++i) text += Render(l->itemAt(i));
  return text;
}

// The layouts from `top` down to the one that holds `w` (empty when none does).
inline bool PathTo(QLayout* top, const QWidget* w, std::vector<QLayout*>& path) {
  if (top == nullptr) return false;
  path.push_back(top);
  for (int i = 0; i < top->count(); ++i) {
    QLayoutItem* item = top->itemAt(i);
    if (item->widget() == w) return true;
    if (item->layout() != nullptr && PathTo(item->layout(), w, path)) return true;
  }
  path.pop_back();
  return false;
}

// The row that holds `w`: the row of the innermost grid around it, else its whole box layout.
inline std::string RowText(QWidget* w) {
  std::vector<QLayout*> path;
  if (w->parentWidget() == nullptr || !PathTo(w->parentWidget()->layout(), w, path)) return "(not laid out)";
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    auto* grid = qobject_cast<QGridLayout*>(*it);
    if (grid == nullptr) continue;
    // The grid's item that is `w` or holds it.
    const QLayout* inner = it == path.rbegin() ? nullptr : *(it - 1);
    int row = -1;
    for (int i = 0; i < grid->count() && row < 0; ++i) {
      QLayoutItem* item = grid->itemAt(i);
      if (item->widget() == w || (inner != nullptr && item->layout() == inner)) {
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        row = r;
      }
    }
    std::string text;
    std::set<QLayoutItem*> seen;
    for (int c = 0; c < grid->columnCount(); ++c) {
      QLayoutItem* item = grid->itemAtPosition(row, c);
      if (item != nullptr && seen.insert(item).second) text += Render(item);
    }
    return text;
  }
  return Render(path.back());
}

// The title of the group box that holds `w` ("" when none does).
inline std::string GroupOf(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
    if (auto* g = qobject_cast<const QGroupBox*>(p)) return g->title().toStdString();
  return "";
}

// The caption of the tab of `tabs` that holds `w` ("" when none does).
inline std::string TabOf(const QTabWidget* tabs, const QWidget* w) {
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(w)) return tabs->tabText(i).toStdString();
  return "";
}

}  // namespace row_text
