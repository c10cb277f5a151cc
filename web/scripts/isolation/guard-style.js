// The card's rules for the root element and the body, and for what the page must not draw beside
// the card: the generated content of the root and the body, the head and everything in it, elements
// put into the root beside the head and the body, what the page puts into the top layer (a modal
// dialog, a popover, a fullscreen element and their backdrops) and a view transition's pictures.
// The root and the body draw nothing of their own but the card's rounded, clear box, in place and
// at their size: the page's backgrounds, borders, shadows, filters, zooms, transforms, positions,
// content and transitions of either do not reach the card.
//
// The rules hold from the moment the card is a child of the body, and only then: a page whose
// scoreboard is never found shows as the bookmaker made it. Nothing here reads or changes the page:
// the text is built once, also outside a browser.
import { CARD_FONT } from './card-font.js';
import { cssRule } from './css-rule.js';

// The root element while the card stands in the body.
const ROOT = 'html:has(> body > #__iso_card)';
const BODY = ROOT + ' > body';

// What the root and the body draw of their own: nothing but the card's rounded, clear box, where
// the window is, at the window's size.
const PLAIN_BOX = ['background:transparent', 'border:0', 'outline:0', 'box-shadow:none', 'filter:none',
  'backdrop-filter:none', 'clip-path:none', 'mask:none', 'transform:none', 'translate:none', 'rotate:none', 'scale:none',
  'zoom:1', 'perspective:none', 'offset-path:none', 'position:static', 'inset:auto', 'float:none', 'opacity:1',
  'visibility:visible', 'content-visibility:visible', 'content:normal', 'mix-blend-mode:normal', '-webkit-box-reflect:none',
  'writing-mode:horizontal-tb', 'columns:auto', 'view-transition-name:none', 'pointer-events:auto', 'transition:none',
  'animation:none', 'border-radius:8px', 'font-family:' + CARD_FONT];

export function guardStyleText() {
  return [
    cssRule(ROOT, [...PLAIN_BOX, 'margin:0', 'padding:0', 'width:100%', 'height:100%', 'overflow:hidden', 'display:block']),
    cssRule(BODY, [...PLAIN_BOX, 'margin:0', 'padding:34px 22px 12px 16px', 'box-sizing:border-box', 'width:100%',
      'height:100%', 'overflow-y:auto', 'overflow-x:hidden', 'display:block', 'scrollbar-width:none']),
    cssRule([ROOT + '::before', ROOT + '::after', BODY + '::before', BODY + '::after'].join(','), ['content:none', 'display:none']),
    cssRule(ROOT + '::-webkit-scrollbar,' + BODY + '::-webkit-scrollbar', ['display:none', 'width:0', 'height:0']),
    cssRule(ROOT + ' > :not(body)', ['display:none']),
    // The page's top-layer elements draw nothing, whichever part of the page holds them: the card has
    // none of its own.
    cssRule(ROOT + ' :is(:modal, :popover-open, :fullscreen),' + ROOT + ' ::backdrop', ['display:none']),
    // A view transition draws pictures of the page over the window, as long as its animations run:
    // none of the card's elements is pictured apart (the root and the card carry no transition name),
    // and the transition's own pictures are not drawn (a transition that runs already is ended when
    // the card stands: stand.js).
    cssRule(ROOT + '::view-transition', ['visibility:hidden']),
  ].join('\n');
}
