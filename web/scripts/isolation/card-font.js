// The card's font: Exo 2, which the program carries, under a family name of the card's own, and the
// generic sans-serif after it. A page's @font-face rules take the names they give (an author's font
// face outranks one of the user level under the same name): the card names no font that a page
// would give a face of its own to, and a generic family is no name a face can take.
export const CARD_FONT_FAMILY = 'Tarvik Card Exo 2';
export const CARD_FONT = "'" + CARD_FONT_FAMILY + "', sans-serif";

// The @font-face rules of the card's font from its files: [{ url, unicodeRange }], each a part of
// the font (its Latin and extended Latin letters) that the engine loads only when the text needs it.
export function cardFontFaces(sources) {
  return sources.map(({ url, unicodeRange }) => "@font-face{font-family:'" + CARD_FONT_FAMILY + "';font-style:normal;"
    + 'font-weight:100 900;font-display:swap;src:url("' + url + '") format("woff2");unicode-range:' + unicodeRange + '}').join('\n');
}
