#pragma once
// What a page asks of the engine beyond drawing itself, answered at once without a word to the user.
// The program's windows show one part of a page and nobody waits at them to answer, and what the
// engine would show for the page (a dialog, a chooser, a prompt) lies over that part, holds the web
// process that runs the page until it is answered, and with it every page that shares that process:
// - a page's dialogs: the alert is dismissed, the confirm and the prompt are cancelled (the page goes
//   on as if the user had declined), the page may be left, and nothing is printed;
// - a file chooser is cancelled, as if the user had chosen no file;
// - a request to lock the pointer is refused;
// - a download is cancelled before a byte of it is written, whatever started it (a link with a
//   `download` attribute, a page or an inner frame served as an attachment): no page writes a file;
// - a server's or another proxy's request for credentials gets none: the page gets the refusal the
//   server sent (only the program's own proxy is answered, by the window);
// - where the window asks for it (`engine_menus` false), the engine shows no menu of its own for the
//   page: no context menu on a right-click (whose entries would take the window back, forward or
//   elsewhere) and no popup list of a `<select>` (closed at once; the page's own scripts still see
//   the right-click and the list).
// One diagnostic line per page load and kind names the window and what the page asked.
#include <webkit2/webkit2.h>

#include <string>

namespace tarvik::platform::gtk {

// Answers what the pages shown in `view` ask; `label` names its window. The view keeps what this
// needs for as long as it lives.
void answer_page_requests(WebKitWebView* view, const std::string& label, bool engine_menus);

// Cancels a download that a page started, before anything of it is written, with the line of the
// window whose page started it.
void refuse_download(WebKitDownload* download);

// Answers a page's request for credentials (a server's, or a proxy's that is not the program's own)
// with none: the page gets the server's refusal.
void refuse_credentials(WebKitWebView* view, WebKitAuthenticationRequest* request);

}  // namespace tarvik::platform::gtk
