// The curtain: the raw bookmaker page stays hidden until the card is built, at most 4 s. The root
// element is made invisible and wholly transparent: an element of the page can make itself visible
// again (its own visibility, or a transition or an animation of it), but nothing inside the root
// can be more opaque than the root.
import { byId, createElement, guarded, styleHost } from './page.js';

const CURTAIN_MAX_MS = 4000;

export function curtainUp() {
  guarded(() => {
    if (byId('__iso_curtain')) return;
    const host = styleHost();
    if (!host) {
      // The script can run before the document has a root element: try again on the next tick.
      window.__isoCurtainTries = (window.__isoCurtainTries || 0) + 1;
      if (window.__isoCurtainTries < 100) setTimeout(curtainUp, 0);
      return;
    }
    const style = createElement('style', '__iso_curtain');
    style.textContent = 'html{visibility:hidden !important;opacity:0 !important;}';
    host.appendChild(style);
    setTimeout(curtainDown, CURTAIN_MAX_MS);
  });
}

export function curtainDown() {
  guarded(() => {
    const style = byId('__iso_curtain');
    if (style) style.remove();
  });
}
