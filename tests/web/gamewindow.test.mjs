// Runs the game window's page tests. node's test runner looks in a folder only for files named
// like *.test.mjs, so the *.spec.mjs files of the game window are brought in here; each can also
// be run on its own with node --test <file>.
import './gamewindow-card.spec.mjs';
import './gamewindow-settings.spec.mjs';
import './gamewindow-odds.spec.mjs';
import './gamewindow-events.spec.mjs';
import './gamewindow-variants.spec.mjs';
