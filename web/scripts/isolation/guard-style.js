// The card's rules for the root element and the body, and for what the page must not draw beside
// the card: the generated content of the root and the body, the head and everything in it, elements
// put into the root beside the head and the body, and what the page puts into the top layer (a
// modal dialog, a popover, a fullscreen element and their backdrops). The backgrounds, borders,
// shadows, filters and transitions of the root and the body are the card's, so that nothing of the
// page's shows through or around it.
//
// The rules hold from the moment the card is a child of the body, and only then: a page whose
// scoreboard is never found shows as the bookmaker made it. The program loads them as a user style
// sheet of the game window, which the engine places above every declaration of the page, its
// `!important` rules and inline styles included; the card's own style sheet carries them too.
// Nothing here reads or changes the page: the text is built once, also outside a browser.
export const CARD_FONT = "'Exo 2', 'Segoe UI', sans-serif";

// The root element while the card stands in the body.
const ROOT = 'html:has(> body > #__iso_card)';
const BODY = ROOT + ' > body';

// What the root and the body draw of their own: nothing but the card's rounded, clear box.
const PLAIN_BOX = ['background:transparent', 'border:0', 'outline:0', 'box-shadow:none', 'filter:none',
  'backdrop-filter:none', 'clip-path:none', 'mask:none', 'transform:none', 'opacity:1', 'visibility:visible',
  'transition:none', 'animation:none', 'border-radius:8px', 'font-family:' + CARD_FONT];

function rule(selector, declarations) {
  return selector + '{' + declarations.map((d) => d + ' !important;').join('') + '}';
}

export function guardStyleText() {
  return [
    rule(ROOT, [...PLAIN_BOX, 'margin:0', 'padding:0', 'width:100%', 'height:100%', 'overflow:hidden', 'display:block']),
    rule(BODY, [...PLAIN_BOX, 'margin:0', 'padding:34px 22px 12px 16px', 'box-sizing:border-box', 'width:100%',
      'height:100%', 'overflow-y:auto', 'overflow-x:hidden', 'display:block', 'scrollbar-width:none']),
    rule([ROOT + '::before', ROOT + '::after', BODY + '::before', BODY + '::after'].join(','), ['content:none', 'display:none']),
    rule(ROOT + ' > :not(body)', ['display:none']),
    // The card's own elements carry ids that begin with "__iso"; the page's top-layer elements draw
    // nothing, whichever part of the page holds them.
    rule(ROOT + ' :is(:modal, :popover-open, :fullscreen):not([id^="__iso"]),' + ROOT + ' ::backdrop', ['display:none']),
  ].join('\n');
}
