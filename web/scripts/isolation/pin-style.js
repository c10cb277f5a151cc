// What no rule of the page may change of the card's own elements and of what the card keeps: drawn
// in full (opaque, visible, unfiltered, unclipped, unmasked, unzoomed, untransformed), in place (the
// elements inside the card laid out in its flow, none fixed or lifted over the window), its text
// filled, unstroked, unblurred and legible, nothing of it selected, moving only as the card moves
// it, and taking the user's pointer. The card's own rules come after these and set what it lays out.
import { cssRule, selectorList } from './css-rule.js';

// Drawn in full and where it is laid out.
export const SEEN = ['opacity:1', 'visibility:visible', 'filter:none', 'backdrop-filter:none', 'mix-blend-mode:normal',
  'clip:auto', 'clip-path:none', 'mask:none', '-webkit-box-reflect:none', 'content-visibility:visible', 'zoom:1',
  'view-transition-name:none'];
// Not moved, turned or scaled.
export const UNMOVED = ['transform:none', 'translate:none', 'rotate:none', 'scale:none', 'perspective:none', 'offset-path:none'];
// Text as written.
export const LEGIBLE = ['-webkit-text-fill-color:currentcolor', '-webkit-text-stroke-width:0', '-webkit-text-security:none',
  'text-shadow:none', 'text-indent:0', 'letter-spacing:normal', 'word-spacing:normal'];
// Drawn nothing outside its box, and taking the pointer. Nothing of it can be selected, so the
// engine draws no selection over it, whatever `::selection` rule or selection the page makes (a
// `::selection` rule of the card's own makes the engine restyle more of the card's elements with
// each change around them).
const REACHED = ['outline:0', 'box-shadow:none', 'pointer-events:auto', 'user-select:none', '-webkit-user-select:none'];
// In the card's flow.
const IN_FLOW = ['position:static', 'inset:auto', 'z-index:auto', 'float:none', 'content:normal'];
export const STILL = ['transition:none', 'animation:none'];

const CARD = '#__iso_card';
const NO_DECORATION = ['content:none', 'display:none'];

// The odds bar's prices move in effects of their own, by rules that weigh more (odds-style.js).
export function pinStyleText() {
  return [
    cssRule(CARD + ',' + CARD + ' *', [...SEEN, ...REACHED, ...UNMOVED, ...STILL, ...LEGIBLE]),
    cssRule(CARD + ' *', IN_FLOW),
    // What the page keeps draws no colour of its own behind its text: the card's window colour is
    // behind everything.
    cssRule('.__iso_top,' + CARD + ' .__iso_top *', ['background-color:transparent', 'border-color:transparent']),
    // The generated content of the card's root and of its blocks and their parts.
    cssRule(selectorList([CARD, CARD + ' > *', '#__iso_scorerow > *', '#__iso_teamrow > *', '.__iso_top'], ['::before', '::after']),
      NO_DECORATION),
  ].join('\n');
}
