// Runs the games panel's page tests. node's test runner looks in a folder only for files named
// like *.test.mjs, so the *.spec.mjs files of the panel are brought in here; each can also be run
// on its own with node --test <file>.
import './panel-games.spec.mjs';
import './panel-feed.spec.mjs';
import './panel-filters.spec.mjs';
import './panel-leagues.spec.mjs';
import './panel-settings.spec.mjs';
import './panel-long-list.spec.mjs';
