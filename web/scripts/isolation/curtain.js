// The curtain: the raw bookmaker page stays hidden until the card stands, at most 4 s. The curtain
// is a rule of the card's whole sheet (curtain-style.js) that holds while the card's bar is not in
// the body; in the program the sheet is in force from the window's first frame, and elsewhere (the
// page harness) it is put into the document as soon as the document has a root element. Where the
// card has not stood within those 4 s, the bar stands alone over the page, which then shows as the
// site made it (stand.js).
import { whenRootExists } from '../root-element.js';
import { addCardSheet } from './card-sheets.js';
import { guarded } from './page.js';
import { standBarAlone } from './stand.js';

const CURTAIN_MAX_MS = 4000;

export function curtainUp() {
  guarded(() => whenRootExists(() => guarded(addCardSheet)));
  setTimeout(() => guarded(standBarAlone), CURTAIN_MAX_MS);
}
