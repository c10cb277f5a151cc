// The card's style sheets. In the program the card's whole sheet (card-style.js) is a user-level
// style sheet of the game window, loaded with the window, and the sheets that the card writes as it
// goes reach the same level through a command that acts on the window's own sheets: the engine ranks
// them above every declaration of the page, in the order of SHEET_NAMES after the card's whole sheet,
// so that the user's settings come last and outweigh the card's own rules with the same selectors.
// The program tells the card's scripts so (window.__isoUserSheets, in the private script world that
// no page script sees).
//
// Where there is no such level (the page harness), each sheet is a style element of the card's own in
// the document's head, in the same order, held by reference (a page's element with the same id is
// not the card's), and put back into the head when the page makes a new document, root or head.
import { cardMade } from '../card-nodes.js';
import { cardStyleText } from './card-style.js';
import { fire, pageApi, styleHost } from './page.js';

// The sheets the card writes as it goes, in the order the engine ranks them: the decorations taken
// off the rows' elements, the program's event icons, the rows laid out by side, the newest row's
// size, the user's settings.
export const SHEET_NAMES = Object.freeze(['decorations', 'icons', 'sides', 'latest', 'settings']);
const WHOLE_SHEET = 'card';

const texts = new Map();
const elements = new Map();

function atUserLevel() {
  return window.__isoUserSheets === true && pageApi() !== null;
}

// The card's whole sheet, where the program has not loaded it at the user level already.
export function addCardSheet() {
  if (!atUserLevel()) putStyle(WHOLE_SHEET, cardStyleText());
}

// Sets the text of one of the card's sheets (a name of SHEET_NAMES), when it changed.
export function setCardSheet(name, text) {
  if (texts.get(name) === text) return;
  texts.set(name, text);
  if (atUserLevel()) fire('iso_set_card_sheet', { name, text });
  else putStyle(name, text);
}

// The style element of a sheet, in its place among the card's others.
function putStyle(name, text) {
  let style = elements.get(name);
  if (!style) {
    style = cardMade(document.createElement('style'));
    style.id = '__iso_sheet_' + name;
    elements.set(name, style);
  }
  if (style.textContent !== text) style.textContent = text;
  if (!style.isConnected) putBackStyles();
}

// Puts the card's style elements back into the document's head, in their order, where any of them
// left it (a new document, root or head); nothing when all are in place.
export function putBackStyles() {
  const host = styleHost();
  if (!host) return;
  const inOrder = [WHOLE_SHEET, ...SHEET_NAMES].map((name) => elements.get(name)).filter(Boolean);
  if (inOrder.every((style) => style.parentNode === host)) return;
  for (const style of inOrder) host.appendChild(style);
}
