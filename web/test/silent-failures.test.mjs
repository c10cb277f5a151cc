// The lint rule that keeps the pages and the injected scripts from dropping a failure without a
// word: the handlers it reports and those it lets pass, and the front end's own code, which it
// finds clean.
import { describe, it, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint, RuleTester } from 'eslint';
import { noSilentFailure } from '../../tools/eslint-silent-failures.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const silent = (code) => ({ code, errors: [{ messageId: 'silent' }] });

new RuleTester({ languageOptions: { ecmaVersion: 'latest', sourceType: 'module' } }).run('no-silent-failure', noSilentFailure, {
  valid: [
    'call().catch(logFailure("panel", "call"));',
    'call().then(show, logFailure("iso", "call"));',
    'call().then(show, (error) => { failures += 1; });',
    'call().then(show);',
    'call().catch(() => { /* the window is closing: nothing to tell */ });',
    'call().catch(() => {});  // a check still running at the deadline may fail later, unheard',
    'call().then(show, () => {\n  // the defaults stay\n});',
    'try { read(); } catch {\n  // the defaults stay\n}',
    'function f() { try { return read(); } catch { return fallback; } }',
    'try { read(); } catch (error) { failed = true; }',
    'function f() { try { read(); } catch (error) {\n  log(error);\n  return;\n} }',
    'promise["catch"](() => {});',
    'list.then = () => {};',
    // error events: handled, logged, explained, or not an error event at all
    'socket.on("connect_error", feedFailure.failed);',
    'img.addEventListener("error", () => { img.hidden = true; });',
    'socket.on("connect_error", () => {});  // the page tries again and says nothing meanwhile',
    'source.onerror = () => {\n  // the next poll reads it again\n};',
    'socket.on("disconnect", () => {});',
    'socket.on(eventName, () => {});',
    'button.onclick = () => {};',
    'errors.on = () => {};',
  ],
  invalid: [
    silent('call().catch(() => {});'),
    silent('call().catch(function () {});'),
    silent('call().then(show, () => {});'),
    silent('call().then((reply) => {\n  show(reply);\n}, () => {}).then(done);'),
    silent('call().then(show, () => { return; });'),
    silent('try { read(); } catch {}'),
    silent('try { read(); } catch (error) {}'),
    silent('function f() { try { read(); } catch {\n  return;\n} }'),
    silent('function f() { try { read(); } catch (error) { return; } }'),
    silent('call().catch(() => {});\n// a comment on the next line says nothing of it'),
    silent('socket.on("connect_error", () => {});'),
    silent('socket.once(\'error\', function () {});'),
    silent('manager.on(`reconnect_failed`, () => { return; });'),
    silent('emitter.addListener("error", () => {});'),
    silent('img.addEventListener("error", () => {}, { once: true });'),
    silent('port.addEventListener("messageerror", () => {});'),
    silent('script.onerror = () => {};'),
    silent('worker.onmessageerror = function () {};'),
  ],
});

test('the pages, the injected scripts and their modules drop no failure without a word', async () => {
  const eslint = new ESLint({ cwd: ROOT });
  const results = await eslint.lintFiles(['web/pages', 'web/scripts', 'web/lib']);
  assert.ok(results.length > 50, 'the front end\'s files are read');
  const found = results.flatMap((result) => result.messages
    .filter((message) => message.ruleId === 'tarvik/no-silent-failure')
    .map((message) => `${path.relative(ROOT, result.filePath)}:${message.line}`));
  assert.deepEqual(found, []);
});
