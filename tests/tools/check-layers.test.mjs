// The layer check on small trees: which includes it lets pass and which it reports.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { checkLayers, readLayers } from '../../tools/check-layers.mjs';

const SCRIPT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 'check-layers.mjs');

// base <- core <- (settings, service) <- program; settings may use service.
const LAYERS = `
base      src/base
core      src/lib/core      base   # start-up
service   src/lib/service   core
settings  src/lib/settings  service core
program   src/lib/program   settings service core
`;

const FILES = {
  'src/base/result.hpp': '#pragma once\n',
  'src/lib/core/app.hpp': '#pragma once\n#include "base/result.hpp"\n',
  'src/lib/service/client.hpp': '#pragma once\n#include "core/app.hpp"\n',
  'src/lib/settings/store.hpp': '#pragma once\n#include "service/client.hpp"\n',
  'src/lib/program/table.cpp': '#include "settings/store.hpp"\n#include "base/result.hpp"\n',
};

function tree(files, layers = LAYERS) {
  const root = mkdtempSync(path.join(tmpdir(), 'layers-'));
  for (const [file, text] of Object.entries({ 'src/layers.txt': layers, ...files })) {
    mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
    writeFileSync(path.join(root, file), text);
  }
  return root;
}

function faultsOf(files, layers) {
  const root = tree(files, layers);
  try {
    return checkLayers(root);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

test('includes down the order, through declared uses, of the own component and of made headers pass', () => {
  const cases = [
    ['the fixture as it is', {}],
    ['a component reaches what the components it uses reach', { 'src/lib/settings/x.cpp': '#include "base/result.hpp"\n' }],
    ['an include beside the file', { 'src/lib/core/a.cpp': '#include "app.hpp"\n' }],
    ['an include of the own component by its folder', { 'src/lib/core/b.cpp': '#include "core/app.hpp"\n' }],
    ['a header made at build time, by its first folder', { 'src/lib/core/c.cpp': '#include "base/made.hpp"\n' }],
    ['an angle include down the order', { 'src/lib/settings/a.cpp': '#include <core/app.hpp>\n#include <base/made.hpp>\n' }],
    ['system and library headers in angle brackets and commented lines are not the tree\'s', {
      'src/base/d.cpp': '#include <map>\n#include <sys/stat.h>\n#include <nlohmann/json.hpp>\n// #include "core/app.hpp"\n',
    }],
    ['files outside every component are not checked', { 'tests/t.cpp': '#include "program/table.cpp"\n' }],
  ];
  for (const [name, extra] of cases) assert.deepEqual(faultsOf({ ...FILES, ...extra }), [], name);
});

test('an upward, sideways or unknown include is reported with its file, line and the two components', () => {
  const cases = [
    ['upward: core includes a subsystem', { 'src/lib/core/app.cpp': '#include <map>\n\n#include "service/client.hpp"\n' },
      /^src\/lib\/core\/app\.cpp:3: core includes "service\/client\.hpp" of service, which is not below it \(core may include base\)$/],
    ['upward from the lowest layer', { 'src/base/x.cpp': '#include "core/app.hpp"\n' },
      /^src\/base\/x\.cpp:1: base includes "core\/app\.hpp" of core, .*may include nothing else/],
    ['sideways: a subsystem that does not use the other', { 'src/lib/service/y.cpp': '#include "settings/store.hpp"\n' },
      /^src\/lib\/service\/y\.cpp:1: service includes "settings\/store\.hpp" of settings/],
    ['upward from a header, spaced directive', { 'src/lib/settings/z.hpp': '#  include "program/table.cpp"\n' },
      /^src\/lib\/settings\/z\.hpp:1: settings includes "program\/table\.cpp" of program/],
    ['into no component', { 'src/lib/core/w.cpp': '#include "tests/helper.hpp"\n' },
      /^src\/lib\/core\/w\.cpp:1: core includes "tests\/helper\.hpp", which belongs to no declared component$/],
    ['upward in angle brackets', { 'src/base/v.cpp': '#include <core/app.hpp>\n' },
      /^src\/base\/v\.cpp:1: base includes <core\/app\.hpp> of core, .*may include nothing else/],
    ['sideways in angle brackets to a header made at build time', { 'src/lib/service/u.cpp': '#include <settings/made.hpp>\n' },
      /^src\/lib\/service\/u\.cpp:1: service includes <settings\/made\.hpp> of settings/],
    ['into a file of the tree outside every component, in angle brackets', {
      'tests/helper.hpp': '', 'src/lib/core/t.cpp': '#include <tests/helper.hpp>\n' },
      /^src\/lib\/core\/t\.cpp:1: core includes <tests\/helper\.hpp>, which belongs to no declared component$/],
  ];
  for (const [name, extra, expected] of cases) {
    const faults = faultsOf({ ...FILES, ...extra });
    assert.equal(faults.length, 1, `${name}: ${faults.join(' | ')}`);
    assert.match(faults[0], expected, name);
  }
});

test('a nested component is checked by its own uses, not its parent\'s', () => {
  const layers = 'base src/base\nplatform src/platform base\nplatform_gtk src/platform/gtk platform base\n' +
    'platform_fake src/platform/fake platform base\ncore src/lib/core platform base\n';
  const files = {
    'src/base/r.hpp': '',
    'src/platform/platform.hpp': '#include "base/r.hpp"\n',
    'src/platform/gtk/window.cpp': '#include "platform/platform.hpp"\n#include "core/app.hpp"\n',
    'src/platform/fake/fake.hpp': '#include <platform/platform.hpp>\n',
    'src/lib/core/app.hpp': '#include "platform/platform.hpp"\n',
    'src/lib/core/start.cpp': '#include "platform/gtk/window.cpp"\n',
    'src/lib/core/test_hook.cpp': '#include <platform/fake/fake.hpp>\n',
  };
  assert.deepEqual(faultsOf(files, layers).map((fault) => fault.split(':').slice(0, 2).join(':')),
    ['src/lib/core/start.cpp:1', 'src/lib/core/test_hook.cpp:1', 'src/platform/gtk/window.cpp:2']);
});

test('an include that climbs with .. is followed from the include roots, which sit side by side', () => {
  const layers = 'base src/base\nplatform src/platform base\n' +
    'platform_fake src/platform/fake platform base\ncore src/lib/core platform base\n';
  const files = {
    'src/base/r.hpp': '',
    'src/platform/platform.hpp': '#include "base/r.hpp"\n',
    'src/platform/fake/fake.hpp': '#include <platform/platform.hpp>\n',
    'src/lib/core/app.hpp': '#include "platform/platform.hpp"\n',
  };
  const passing = [
    ['into the root of a component below', '#include <../platform/platform/platform.hpp>\n#include <../base/base/r.hpp>\n'],
    ['down and up again inside a root', '#include <core/../base/r.hpp>\n#include "core/../core/app.hpp"\n'],
  ];
  for (const [name, text] of passing) {
    assert.deepEqual(faultsOf({ ...files, 'src/lib/core/c.cpp': text }, layers), [], name);
  }
  const failing = [
    ['into the root of the platform\'s test double', '#include <../platform_fake/platform/fake/fake.hpp>\n',
      /^src\/lib\/core\/c\.cpp:1: core includes <\.\.\/platform_fake\/platform\/fake\/fake\.hpp> of platform_fake, which is not below it/],
    ['the same, quoted, where nothing beside the file has it', '#include "../platform_fake/platform/fake/fake.hpp"\n',
      /^src\/lib\/core\/c\.cpp:1: core includes "\.\.\/platform_fake\/platform\/fake\/fake\.hpp" of platform_fake/],
    ['out of every root', '#include <../../generated/made.hpp>\n',
      /^src\/lib\/core\/c\.cpp:1: core includes <\.\.\/\.\.\/generated\/made\.hpp>, which climbs out of the include roots$/],
    ['into a folder that is no component\'s root', '#include <../tests/helper.hpp>\n',
      /^src\/lib\/core\/c\.cpp:1: core includes <\.\.\/tests\/helper\.hpp>, which climbs out of the include roots$/],
  ];
  for (const [name, text, expected] of failing) {
    const faults = faultsOf({ ...files, 'src/lib/core/c.cpp': text }, layers);
    assert.equal(faults.length, 1, `${name}: ${faults.join(' | ')}`);
    assert.match(faults[0], expected, name);
  }
});

test('a declaration that could loop or names the unknown is refused', () => {
  const cases = [
    ['a use of a later component', 'a src/a b\nb src/b\n', /:1: "a" uses "b", which is not declared before it/],
    ['a second declaration that would close a cycle', 'a src/a\nb src/b a\nc src/c\na src/x b\n', /:4: "a" is declared twice/],
    ['a use of itself', 'a src/a a\n', /:1: "a" names itself/],
    ['no folder', 'a\n', /:1: "a" names no folder/],
  ];
  for (const [name, text, expected] of cases) assert.throws(() => readLayers(text), expected, name);
});

test('the command fails with one line per fault and passes a clean tree', () => {
  const clean = tree(FILES);
  const dirty = tree({ ...FILES, 'src/lib/core/shared.hpp': '#include "settings/store.hpp"\n' });
  try {
    const passed = spawnSync(process.execPath, [SCRIPT, clean], { encoding: 'utf8' });
    assert.equal(passed.status, 0, passed.stderr);
    const failed = spawnSync(process.execPath, [SCRIPT, dirty], { encoding: 'utf8' });
    assert.equal(failed.status, 1);
    assert.match(failed.stderr, /^\[layers\] src\/lib\/core\/shared\.hpp:1: core includes "settings\/store\.hpp" of settings/m);
    assert.match(failed.stderr, /^\[layers\] 1 include\(s\) against the layer order/m);
  } finally {
    rmSync(clean, { recursive: true, force: true });
    rmSync(dirty, { recursive: true, force: true });
  }
});
