// Whether following a link leaves the document that a game window shows. The card clicks the
// bookmaker page's commentary tab; where that tab is a plain link whose own handler is not there
// yet, following it would load another document, whose copy of the card's script would click it
// again, without end.

// Targets that name the frame the link is in: the game window's page is its top frame.
export const SAME_FRAME_LINK_TARGETS = ['', '_self', '_top', '_parent'];

// True when following the link loads another document: a link to another address (the same
// address without a fragment reloads the page), to another frame or window, or a download. A link
// without an address, a "javascript:" one, an address that does not parse and a fragment of this
// very page stay.
//   href      the link's href attribute, or null when it has none
//   baseUrl   the document's base address, against which href is read
//   pageUrl   the document's own address
//   target    the link's target attribute ('' when none)
//   download  whether the link has a download attribute
export function linkLeavesPage({ href, baseUrl, pageUrl, target = '', download = false }) {
  if (href === null || href === undefined) return false;
  if (download) return true;
  if (!SAME_FRAME_LINK_TARGETS.includes(String(target).trim().toLowerCase())) return true;
  let url;
  let page;
  try {
    url = new URL(String(href), baseUrl);
    page = new URL(pageUrl);
  } catch {
    return false;
  }
  if (url.protocol === 'javascript:') return false;
  const withoutFragment = (u) => u.href.split('#')[0];
  return !(url.href.includes('#') && withoutFragment(url) === withoutFragment(page));
}
