// The curtain: the raw bookmaker page stays hidden until the card is built, at most 4 s. The root
// element is made invisible and wholly transparent: an element of the page can make itself visible
// again (its own visibility, or a transition or an animation of it), but nothing inside the root
// can be more opaque than the root.
import { cardMade } from '../card-nodes.js';
import { whenRootExists } from '../root-element.js';
import { guarded, styleHost } from './page.js';

let curtain = null;

const CURTAIN_MAX_MS = 4000;

// The script can run before the document has a root element: the curtain then goes up the moment
// the root element is inserted, before the raw page can paint.
export function curtainUp() {
  guarded(() => whenRootExists(() => guarded(() => {
    if (curtain) return;
    curtain = cardMade(document.createElement('style'));
    curtain.id = '__iso_curtain';
    curtain.textContent = 'html{visibility:hidden !important;opacity:0 !important;}';
    styleHost().appendChild(curtain);
    setTimeout(curtainDown, CURTAIN_MAX_MS);
  })));
}

export function curtainDown() {
  guarded(() => {
    if (curtain) curtain.remove();
  });
}
