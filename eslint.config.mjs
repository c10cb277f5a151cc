// Lint of the front end, the demo service, the build tools, the page and real-window tests and the
// benchmarks' scripts: every name used is declared or imported, and every name declared or imported
// is used. The pages and the injected scripts also drop no failure without a word
// (tools/eslint-silent-failures.mjs).
import globals from 'globals';
import { silentFailuresPlugin } from './tools/eslint-silent-failures.mjs';

const rules = {
  'no-undef': 'error',
  'no-unused-vars': ['error', { caughtErrors: 'none' }],
};

export default [
  {
    files: ['web/lib/**/*.mjs', 'web/test/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: globals.node },
    rules,
  },
  {
    // The pages' and the injected scripts' parts: ES modules that run in a browser page.
    files: ['web/pages/**/*.js', 'web/scripts/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
    rules,
  },
  {
    // The front end's own code logs, handles or explains every failure it meets.
    files: ['web/pages/**/*.js', 'web/scripts/**/*.js', 'web/lib/**/*.mjs'],
    plugins: { tarvik: silentFailuresPlugin },
    rules: { 'tarvik/no-silent-failure': 'error' },
  },
  {
    files: ['demo/**/*.mjs', 'tools/**/*.mjs', 'tests/e2e/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: globals.node },
    rules,
  },
  {
    // The scoreboard fixture's own scripts, served to the pages as classic scripts.
    files: ['demo/fixture/**/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
    rules,
  },
  {
    // Page tests and the benchmarks' scripts run in node and hand functions to the browser page.
    files: ['tests/web/**/*.mjs', 'demo/test/**/*.mjs', 'bench/**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
    rules,
  },
];
