// The odds bar's rules, part of the card's style sheet: its rows of prices, and the short effect on
// every price that moved. The effects are transitions from a first state that the bar gives a new
// price for one style pass (odds-bar.js): a running transition is drawn over every declaration of
// the page, and nothing of the page's can start, stop or change one, since the card's sheet sets
// which properties move and for how long.
import { CARD_FONT } from '../isolation/card-font.js';
import { cssRule } from '../isolation/css-rule.js';
import { LEGIBLE, UNMOVED } from '../isolation/pin-style.js';

const BAR = '#__iso_card > #__odds_bar';
// The class of a price in its effect's first state.
export const ODDS_FIRST_STATE = '__odds_from';
// How long each effect lasts, in ms: the first state's way back to the price as it stands.
export const ODDS_EFFECT_MS = { __odds_pop: 610, __odds_glow: 700, __odds_shimmer: 900 };
const SHIMMER = 'linear-gradient(100deg,color-mix(in srgb,currentColor 38%,transparent) 35%,currentColor 50%,'
  + 'color-mix(in srgb,currentColor 38%,transparent) 65%)';

export function oddsStyleText() {
  const from = '.' + ODDS_FIRST_STATE;
  return [
    // The bar's own sizes and colour, which the user's sizes outweigh; its display is the bar's to set.
    cssRule('#__odds_bar', ['width:100%', 'margin-top:10px', 'padding:0', 'background:transparent', 'color:#e8e8ed',
      'font-weight:600', 'font-size:15px', 'font-family:' + CARD_FONT, 'flex-direction:column', 'gap:5px', 'align-items:flex-start']),
    cssRule(BAR + ' *', [...UNMOVED, ...LEGIBLE, 'animation:none', 'background-color:transparent', 'background-image:none',
      'border-color:transparent', 'transition:transform .61s ease-out, filter .7s ease-out, background-position .9s ease-out']),
    cssRule(BAR + ' .__odds_v', ['display:inline-block']),
    cssRule(BAR + ' .__odds_pop' + from, ['transform:scale(1.14)', 'transition:none']),
    cssRule(BAR + ' .__odds_glow' + from, ['filter:brightness(2.3) drop-shadow(0 0 3px currentColor)', 'transition:none']),
    cssRule(BAR + ' .__odds_shimmer', ['background-image:' + SHIMMER, 'background-size:300% 100%', 'background-position:-100% 0',
      '-webkit-background-clip:text', 'background-clip:text', '-webkit-text-fill-color:transparent']),
    cssRule(BAR + ' .__odds_shimmer' + from, ['background-position:200% 0', 'transition:none']),
    cssRule(BAR + ' .__odds_juice', ['opacity:.6', 'margin-left:2px']),
    cssRule('.__odds_juice', ['font-size:.8em']),
  ].join('\n');
}
