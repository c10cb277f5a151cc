// The card's own elements around it, children of the body: the title bar along the window's top
// with its buttons, which show under the mouse; the settings popover; the backdrop that carries the
// window's colour; the border drawn round the window while the market is suspended. Each draws as
// the card sets it, whatever the page's rules, and the backdrop and the border take no pointer.
import { CARD_BASE_COLOUR } from '../../lib/colours.mjs';
import { CARD_FONT } from './card-font.js';
import { cssRule, selectorList } from './css-rule.js';
import { LEGIBLE, SEEN, UNMOVED } from './pin-style.js';

const BAR = 'body > #__iso_bar';
const BUTTONS = BAR + ' > button';
const POPOVER = 'body > #__iso_pop';
const BACKDROP = 'body > #__iso_bg';
const SUSPENSION = 'body > #__iso_susp_frame';
// The class of the popover's rows that hold a checkbox (popover.js).
export const CHECKBOX_ROW_CLASS = '__iso_check';
// The attribute of a bar that stands without the card (controls.js): under the mouse it is drawn in
// the card's window colour, so that its buttons read over a page of any colour.
export const BAR_ALONE_ATTRIBUTE = 'data-alone';
const PINNED = [...SEEN, ...UNMOVED, ...LEGIBLE, 'animation:none', 'content:normal'];
const HELD = ['outline:0', 'user-select:none', '-webkit-user-select:none'];
const NOT_TAKING_POINTER = ['pointer-events:none', 'transition:none'];

export function frameStyleText() {
  return [
    cssRule(BAR, [...PINNED, ...HELD, 'pointer-events:auto', 'position:fixed', 'top:0', 'left:0', 'right:0', 'bottom:auto',
      'height:28px', 'width:auto', 'z-index:2147483647', 'display:flex', 'flex-direction:row', 'justify-content:flex-end',
      'align-items:center', 'gap:4px', 'padding:0 6px', 'box-sizing:border-box', 'margin:0', 'border:0', 'background:transparent',
      'box-shadow:none', 'border-radius:8px 8px 0 0', 'transition:background .15s, box-shadow .15s']),
    cssRule(BAR + ':hover', ['background:rgba(255,202,24,.08)', 'box-shadow:0 1px 0 0 rgba(255,202,24,.25)']),
    cssRule(BAR + '[' + BAR_ALONE_ATTRIBUTE + ']:hover', ['background:' + CARD_BASE_COLOUR]),
    // The engine draws a button in its desktop theme's look unless the page's own rules give it a
    // background; a user-level sheet's do not count there, so the look is switched off.
    cssRule(BUTTONS, [...PINNED, ...HELD, 'pointer-events:auto', 'position:static', 'z-index:auto', 'background:transparent',
      'color:#e8e8ed', 'border:0', 'border-radius:4px', 'box-shadow:none', 'width:22px', 'height:22px', 'line-height:22px',
      'padding:0', 'margin:0', 'font-size:14px', 'font-family:' + CARD_FONT, 'cursor:pointer', 'display:block',
      'appearance:none', 'transition:opacity .15s, color .15s', 'opacity:0']),
    cssRule(BAR + ':hover > button', ['opacity:1']),
    cssRule(BUTTONS + ':hover', ['color:#ffca18']),
    cssRule(POPOVER, [...PINNED, ...HELD, 'pointer-events:auto', 'transition:none', 'position:fixed', 'top:34px', 'right:6px',
      'left:auto', 'bottom:auto', 'z-index:2147483647', 'background:rgba(10,22,48,.98)', 'border:1px solid rgba(120,150,210,.35)',
      'border-radius:8px', 'padding:10px 12px', 'margin:0', 'width:184px', 'height:auto', 'max-width:calc(100vw - 12px)',
      'max-height:calc(100vh - 40px)', 'overflow-y:auto', 'overscroll-behavior:contain', 'scrollbar-width:none',
      'box-sizing:border-box', 'color:#dfe6f2', 'font-weight:500', 'font-size:12px', 'font-family:' + CARD_FONT,
      'box-shadow:0 8px 28px rgba(0,0,0,.55)', 'text-align:left', 'display:none']),
    cssRule(POPOVER + '[data-open]', ['display:block']),
    cssRule(POPOVER + ' *', [...PINNED, ...HELD, 'pointer-events:auto', 'transition:none', 'position:static', 'z-index:auto',
      'box-shadow:none', 'font-family:' + CARD_FONT]),
    cssRule(POPOVER + ' > label', ['display:block', 'margin:0 0 8px 0', 'font-size:11px', 'color:#aebbd6']),
    // A row of a checkbox is marked by its class: a rule with :has() would have the engine look again
    // at the elements round every node the page puts in, a long list's rows too.
    cssRule(POPOVER + ' > label.' + CHECKBOX_ROW_CLASS, ['display:flex', 'align-items:center', 'gap:6px',
      'margin:0 0 6px 0']),
    cssRule(POPOVER + ' input[type="range"]', ['display:block', 'width:100%', 'margin:4px 0 0 0', 'accent-color:#ffca18']),
    cssRule(POPOVER + ' input[type="checkbox"]', ['accent-color:#ffca18', 'margin:0']),
    cssRule(BACKDROP, [...PINNED, ...NOT_TAKING_POINTER, 'position:fixed', 'inset:0', 'z-index:-1', 'border-radius:8px', 'margin:0',
      'padding:0', 'border:0', 'outline:0', 'box-shadow:none', 'display:block']),
    cssRule(SUSPENSION, [...PINNED, ...NOT_TAKING_POINTER, 'position:fixed', 'inset:0', 'z-index:2147483646', 'border-radius:8px',
      'margin:0', 'padding:0', 'border:0', 'outline:0', 'background:transparent', 'display:block']),
    cssRule(POPOVER + '::-webkit-scrollbar', ['display:none', 'width:0', 'height:0']),
    cssRule(selectorList([BAR, BUTTONS, POPOVER, POPOVER + ' *', BACKDROP, SUSPENSION], ['::before', '::after']),
      ['content:none', 'display:none']),
  ].join('\n');
}
