import { HEADER_SELECTORS, HEADER_STYLE_ID } from './momentum-core.js';
import { addStyleOnce } from './page-styles.js';

addStyleOnce(HEADER_STYLE_ID, HEADER_SELECTORS + ' { display: none !important; height: 0 !important; ' +
  'min-height: 0 !important; overflow: hidden !important; margin: 0 !important; padding: 0 !important; }');
