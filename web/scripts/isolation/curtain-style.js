// The curtain: until the card's bar stands in the body (with the card, or alone once the card has
// not stood within the fallback's time: curtain.js), nothing of the page is drawn. The root is
// invisible and wholly transparent; the root and the body draw no background (the window's own
// background shows instead of the page's canvas colour), start no transition and run no animation
// (a running transition outweighs every declaration, and a theme's fade-in would draw the page's
// colour over the window), and the page's top-layer elements, drawn outside the root's
// transparency, are not drawn.
//
// In the program this is a rule of the card's whole sheet at the user level, in force from the
// window's first frame; it holds no longer than the page has no bar of the card's in its body.
import { cssRule } from './css-rule.js';

const CURTAINED = 'html:not(:has(> body > #__iso_bar))';
const STILL_PLAIN = ['background:transparent', 'transition:none', 'animation:none'];

export function curtainStyleText() {
  return [
    cssRule(CURTAINED, ['visibility:hidden', 'opacity:0', ...STILL_PLAIN]),
    cssRule(CURTAINED + ' > body', STILL_PLAIN),
    cssRule(CURTAINED + ' :is(:modal, :popover-open, :fullscreen),' + CURTAINED + ' ::backdrop', ['display:none']),
  ].join('\n');
}
