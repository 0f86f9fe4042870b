#pragma once

class QTabWidget;

namespace veltor::app {

// The tabs of `tabs` at least `pixels` wide, through a style of the tab bar's own. (Not a style
// sheet on the tab widget: that puts every widget of every page under Qt's style sheet style,
// each polished through it as the pages are built and painted through it afterwards, a good
// part of the window's start.)
void SetMinimumTabWidth(QTabWidget* tabs, int pixels);

}  // namespace veltor::app
