// What no rule of the page may change of the card's own elements and of what the card keeps: drawn
// in full (opaque, visible, unfiltered, unclipped, unmasked, unzoomed, untransformed), in place (the
// elements inside the card laid out in its flow, none fixed or lifted over the window), its text
// filled, unstroked, unblurred and legible, nothing of it selected, moving only as the card moves
// it, and taking the user's pointer. The card's own rules come after these and set what it lays out.
import { CARD_FONT } from './card-font.js';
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

// Every element inside the card carries the pins, the page's rows and everything in them included
// (a page rule aimed at an element inside a row would reach it otherwise), and each new row of a
// list that the page draws anew is styled with them: there each pin is the least declaration that
// holds it. The engine applies every longhand of a shorthand to each element, and some (the mask
// layers, the transitions' and animations' lists) cost it an object of their own per element: the
// pins on the rows' elements were most of the style of a list drawn anew, with the shorthands.
// - A mask needs a mask image (`-webkit-mask-image` is the same property), a border mask its image
//   (`mask-border-source` in WebKitGTK is the same property).
// - No outline is drawn in the style `none`, whatever its width and colour.
// - `inset` and `clip` do nothing to an element in place (`position: static`), and `perspective`
//   nothing to children that are not transformed.
// - No transition runs without a property: a running transition is drawn over every declaration,
//   the user level's included, so each element the card changes as it goes carries this pin (an
//   inherited size or colour of the user's settings changes the elements inside the rows too).
//   An animation is drawn under every important declaration, so the page's animations move nothing
//   that is pinned: only the card's root carries that pin in full.
// - `-webkit-user-select` is the form that both engines know (WebKitGTK knows no `user-select`).
// - View transitions are off in game windows: only the card's root carries no transition name.
const BORDER_MASK = '-webkit-mask-box-image-source:none';
const INSIDE = ['opacity:1', 'visibility:visible', 'filter:none', 'backdrop-filter:none', 'mix-blend-mode:normal',
  'clip-path:none', 'mask-image:none', BORDER_MASK, '-webkit-box-reflect:none', 'content-visibility:visible',
  'zoom:1', 'transform:none', 'translate:none', 'rotate:none', 'scale:none', 'offset-path:none', 'outline-style:none',
  'box-shadow:none', 'pointer-events:auto', '-webkit-user-select:none', 'transition-property:none',
  ...LEGIBLE, 'position:static', 'z-index:auto', 'float:none', 'content:normal'];

// The card's font, and no scroll bars: where the card stands only, so that a page where it does not
// stand keeps its own (the root's and the body's are the guard's). In the rules that reach every
// element of the card already: a rule of their own would have the engine match every element of the
// page once more.
const CARD_LOOK = ['font-family:' + CARD_FONT, 'scrollbar-width:none'];

const CARD = '#__iso_card';
const NO_DECORATION = ['content:none', 'display:none'];

// The odds bar's prices move in effects of their own, by rules that weigh more (odds-style.js).
export function pinStyleText() {
  return [
    cssRule(CARD, [...SEEN, BORDER_MASK, ...REACHED, ...UNMOVED, ...STILL, ...LEGIBLE, ...IN_FLOW, ...CARD_LOOK]),
    cssRule(CARD + ' *', [...INSIDE, ...CARD_LOOK]),
    // What the page keeps draws no colour of its own behind its text: the card's window colour is
    // behind everything.
    cssRule('.__iso_top,' + CARD + ' .__iso_top *', ['background-color:transparent', 'border-color:transparent']),
    // The generated content of the card's root and of its blocks and their parts.
    cssRule(selectorList([CARD, CARD + ' > *', '#__iso_scorerow > *', '#__iso_teamrow > *', '.__iso_top'], ['::before', '::after']),
      NO_DECORATION),
  ].join('\n');
}
