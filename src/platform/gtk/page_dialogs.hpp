#pragma once
// A page's dialogs, answered at once. An alert, a confirm, a prompt, the question before leaving a
// page and a print request each hold the web process that runs the page until they are answered,
// and with it every page that shares that process. The program's windows show one part of a page and
// nobody waits at them to answer: the alert is dismissed, the confirm and the prompt are cancelled
// (the page goes on as if the user had declined), the page may be left, and nothing is printed.
// One diagnostic line per page load names the window and what it asked.
#include <webkit2/webkit2.h>

#include <string>

namespace tarvik::platform::gtk {

// Answers the dialogs of the pages shown in `view`; `label` names its window. The view keeps what
// this needs for as long as it lives.
void answer_page_dialogs(WebKitWebView* view, const std::string& label);

}  // namespace tarvik::platform::gtk
