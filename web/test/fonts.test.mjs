// The fonts carried in public/Fonts are the files of the pinned npm packages, with their licence.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { FONT_FILES, fontPaths, staleFonts } from '../../tools/copy-fonts.mjs';

test('public/Fonts holds exactly the font package files, licence included', () => {
  assert.ok(FONT_FILES.some(({ to }) => /OFL/.test(to)), 'the licence text is carried');
  for (const { source } of fontPaths()) assert.ok(existsSync(source), `${source} is installed (run npm ci)`);
  assert.deepEqual(staleFonts(), []);
});
