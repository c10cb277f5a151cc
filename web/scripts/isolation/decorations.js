// The page's decorations drawn with pseudo-elements inside its rows (a glyph after the time, a rule
// under the text, a mark on a nested element) would lie over the rows as the card lays them out, so
// the card takes them off. A rule taking `::before` and `::after` off every element of the rows
// made the engine work out both pseudo-elements' style for each element on each restyle of a row:
// about a third of the style of the rows a page moves. Instead each kind of element in the rows
// (its tag and classes, in a row of its classes) is looked at once, and only the kinds that carry
// a decoration get the card's rule. The rows themselves keep a rule of their own in the card's
// style sheet (a decoration of the row may follow its place in the list).
import { setCardSheet } from './card-sheets.js';
import { decorationRules } from './card-style.js';
import { pageStyleSheetCount } from './page.js';
import { cachedRowFacts } from './row-facts.js';
import { rowChangeReader, rowInList, rowsInLayout } from './rows.js';

const changes = rowChangeReader();
// Kinds of elements already looked at, and the selectors of those that carry a decoration. The rows
// whose kinds were all looked at are known by their facts (row-facts.js), which rows of the same
// markup share: a list that the page draws anew as new elements is not looked through again.
let kindsSeen = new Set();
let rowsLooked = new WeakSet();
const decoratedSelectors = new Set();
// The number of the page's style sheets when the kinds were looked at: a sheet that the page adds
// may decorate a kind looked at before, so every kind is looked at again. The card's own sheets,
// added as its parts come into use, are not counted: each would have every row read again.
let sheetsSeen = -1;
// A page that gives its rows or their elements classes of their own (an id in a class) would make
// each row a new kind, looked at one by one: past this many kinds every element inside the rows
// gets the rule, as a rule for every element costs less than reading each one's pseudo-elements.
const KIND_LIMIT = 400;
const EVERY_ELEMENT = '*';

function kindOf(row, el) {
  return (row.getAttribute('class') || '') + '\n' + el.localName + '\n' + (el.getAttribute('class') || '');
}

// Whether the page draws a pseudo-element before or after the element.
function carriesDecoration(el) {
  for (const pseudo of ['::before', '::after']) {
    const content = getComputedStyle(el, pseudo).content;
    if (content && content !== 'none' && content !== 'normal') return true;
  }
  return false;
}

// The element's kind as a selector: its tag and classes.
function kindSelector(el) {
  const classes = (el.getAttribute('class') || '').split(/\s+/).filter((c) => c !== '');
  return CSS.escape(el.localName) + classes.map((c) => '.' + CSS.escape(c)).join('');
}

// Looks at the kinds of elements in the rows that the list's changes added or rewrote (every row in
// the card's layout when the list or the page's style sheets changed) that were not looked at
// before, and writes the card's rule for those that carry a decoration. Rows still waiting to be let
// into the layout are not painted; they come to the reader as changes, a slice at a time, so that
// no task reads the elements of every row of a long list.
export function takeOffDecorations() {
  const taken = changes.take();
  const sheets = pageStyleSheetCount();
  const every = taken.all || sheets !== sheetsSeen;
  if (sheets !== sheetsSeen) {
    kindsSeen = new Set();
    rowsLooked = new WeakSet();
  }
  sheetsSeen = sheets;
  if (decoratedSelectors.has(EVERY_ELEMENT)) return;
  const rows = every ? rowsInLayout() : [...taken.rows].filter(rowInList);
  let found = false;
  for (const row of rows) {
    if (kindsSeen.size > KIND_LIMIT) break;
    const facts = cachedRowFacts(row);
    if (rowsLooked.has(facts)) continue;
    rowsLooked.add(facts);
    for (const el of row.querySelectorAll('*')) {
      const kind = kindOf(row, el);
      if (kindsSeen.has(kind)) continue;
      kindsSeen.add(kind);
      if (!carriesDecoration(el)) continue;
      decoratedSelectors.add(kindSelector(el));
      found = true;
    }
  }
  if (kindsSeen.size > KIND_LIMIT) {
    decoratedSelectors.clear();
    decoratedSelectors.add(EVERY_ELEMENT);
    found = true;
  }
  if (!found && !every) return;
  setCardSheet('decorations', decorationRules([...decoratedSelectors]));
}
