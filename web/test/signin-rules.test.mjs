// The rules of the sign-in page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as rules from '../lib/signin-rules.mjs';

test('every language has every text, none empty, and an unknown language falls back to English', () => {
  const { LOGIN_TRANSLATIONS, textsFor } = rules;
  const keys = Object.keys(LOGIN_TRANSLATIONS.en).sort();
  assert.equal(keys.length, 31);
  assert.deepEqual(Object.keys(LOGIN_TRANSLATIONS).sort(), ['en', 'es', 'pt']);
  for (const lang of ['pt', 'es']) assert.deepEqual(Object.keys(LOGIN_TRANSLATIONS[lang]).sort(), keys, lang);
  for (const [lang, table] of Object.entries(LOGIN_TRANSLATIONS)) {
    for (const [key, text] of Object.entries(table)) assert.ok(typeof text === 'string' && text.trim() !== '', `${lang}.${key}`);
    assert.ok(table.updatingTo.includes('{v}'), `${lang}.updatingTo names the version`);
  }
  assert.equal(textsFor('fr'), LOGIN_TRANSLATIONS.en);
  assert.equal(textsFor('es'), LOGIN_TRANSLATIONS.es);
});

test('the saved language is used only when it is en, pt or es', () => {
  const cases = [
    [{ language: 'es' }, 'es'], [{ language: 'pt' }, 'pt'], [{ language: 'en' }, 'en'],
    [{ language: 'fr' }, 'en'], [{ language: 'ES' }, 'en'], [{ language: null }, 'en'], [{}, 'en'], [null, 'en'],
  ];
  for (const [settings, lang] of cases) assert.equal(rules.pickLanguage(settings), lang, JSON.stringify(settings));
});

test('service requests drop one trailing slash of the base; links keep full http links', () => {
  const requests = [
    ['https://s.test', '/api/register', 'https://s.test/api/register'],
    ['https://s.test/', '/api/register', 'https://s.test/api/register'],
    ['https://s.test//', '/api/register', 'https://s.test//api/register'],
    ['https://s.test/base', '/api/sso/brenlow', 'https://s.test/base/api/sso/brenlow'],
  ];
  for (const [base, path, url] of requests) assert.equal(rules.serviceUrl(base, path), url);
  const links = [
    ['https://s.test', '/forgot-password', 'https://s.test/forgot-password'],
    ['https://s.test/', 'forgot-password', 'https://s.test/forgot-password'],
    ['https://s.test', 'https://elsewhere.test/reset', 'https://elsewhere.test/reset'],
  ];
  for (const [base, path, url] of links) assert.equal(rules.linkUrl(base, path), url);
});

test('a reply body that is not a JSON object reads as an empty object', () => {
  const cases = [
    ['{"ok":true,"state":"s"}', { ok: true, state: 's' }],
    ['', {}], ['<html><body>502</body></html>', {}], ['[{"ok":true}]', {}], ['null', {}], ['"text"', {}],
    ['42', {}], ['{"ok":true} trailing', {}], ['{"ok":tr', {}],
  ];
  for (const [text, value] of cases) assert.deepEqual(rules.readReplyObject(text), value, text);
});

test('the text of a failure is the bridge text or the error message, else the fallback', () => {
  const cases = [
    ['Invalid response: expected value at line 1 column 1', 'Invalid response: expected value at line 1 column 1'],
    ['', 'Login failed'],
    [new TypeError('Failed to fetch'), 'Failed to fetch'],
    [new Error(''), 'Login failed'],
    [{}, 'Login failed'],
    [null, 'Login failed'],
    [undefined, 'Login failed'],
  ];
  for (const [error, text] of cases) assert.equal(rules.errorText(error, 'Login failed'), text);
});

test('login arguments carry the version only when it is a non-empty text', () => {
  const cases = [['2.2.16', '2.2.16'], [' ', ' '], ['', undefined], [null, undefined], [undefined, undefined]];
  for (const [version, sent] of cases) {
    const args = rules.loginArgs('https://s.test', 'ana', ' pw ', version);
    assert.deepEqual(Object.keys(args), sent === undefined ? ['serverBaseUrl', 'username', 'password'] : ['serverBaseUrl', 'username', 'password', 'version']);
    assert.equal(args.version, sent);
    assert.equal(args.password, ' pw ');
  }
});

test('a login answer is a success, an outdated notice or a refusal', () => {
  const cases = [
    [{ status: 'success', session_id: 'S1', expires_in: 0 }, { kind: 'success', sessionId: 'S1' }],
    [{ status: 'outdated_version', message: 'Too old', download_url: 'https://d.test/x', min_required_version: '', latest_version: '' },
      { kind: 'outdated', message: 'Too old', downloadUrl: 'https://d.test/x' }],
    [{ status: 'outdated_version', message: '', download_url: '' }, { kind: 'outdated', message: '', downloadUrl: '' }],
    [{ status: 'locked', message: 'Account locked' }, { kind: 'refused', message: 'Account locked' }],
    [{ status: 'locked' }, { kind: 'refused', message: '' }],
    [null, { kind: 'refused', message: '' }],
    ['success', { kind: 'refused', message: '' }],
  ];
  for (const [answer, outcome] of cases) assert.deepEqual(rules.loginOutcome(answer), outcome, JSON.stringify(answer));
});

test('the outdated box falls back to its title and a dead link; only http(s) targets become hrefs', () => {
  const t = rules.LOGIN_TRANSLATIONS.pt;
  assert.deepEqual(rules.outdatedBox({ message: '', downloadUrl: '' }, t),
    { title: 'Atualização necessária', message: 'Atualização necessária', linkText: 'Descarregar nova versão', target: '#' });
  assert.deepEqual(rules.outdatedBox({ message: 'a\nb', downloadUrl: 'https://d.test/new' }, t).target, 'https://d.test/new');
  const hrefs = [
    ['https://d.test/new', 'https://d.test/new'], ['HTTP://d.test/', 'HTTP://d.test/'], ['#', '#'],
    ['javascript:alert(1)', '#'], ['data:text/html,x', '#'], ['//d.test/x', '#'],
  ];
  for (const [target, href] of hrefs) assert.equal(rules.safeHref(target), href, target);
});

test('a partner initiate reply signs in at once, goes to the browser, or is refused', () => {
  const cases = [
    [{ ok: true, skipped_browser: true, session_id: 'S', username: 'ana' }, { kind: 'session', sessionId: 'S', username: 'ana' }],
    [{ ok: true, skipped_browser: true, session_id: 'S' }, { kind: 'session', sessionId: 'S', username: '' }],
    [{ ok: true, skipped_browser: true, session_id: '', auth_url: 'https://p.test/a', state: 'st' }, { kind: 'browser', authUrl: 'https://p.test/a', state: 'st' }],
    [{ ok: true, skipped_browser: true, session_id: '', error: 'E', message: 'M' }, { kind: 'refused', message: 'E' }],
    [{ ok: false, skipped_browser: true, session_id: 'S', message: 'M' }, { kind: 'refused', message: 'M' }],
    [{ ok: true, skipped_browser: false, session_id: 'S' }, { kind: 'refused', message: '' }],
    [{ ok: true, skipped_browser: true, session_id: 17 }, { kind: 'refused', message: '' }],
    [{ auth_url: 'https://p.test/a' }, { kind: 'refused', message: '' }],
    [{ state: 'st', error: '', message: 'M' }, { kind: 'refused', message: 'M' }],
    [{}, { kind: 'refused', message: '' }],
  ];
  for (const [reply, outcome] of cases) assert.deepEqual(rules.initiateOutcome(reply), outcome, JSON.stringify(reply));
});

test('poll and registration replies', () => {
  const polls = [
    [{ ok: true, session_id: 'S', username: 'ana' }, { kind: 'session', sessionId: 'S', username: 'ana' }],
    [{ ok: true, session_id: 'S' }, { kind: 'session', sessionId: 'S', username: '' }],
    [{ ok: true, session_id: '' }, { kind: 'pending' }],
    [{ ok: false, session_id: 'S' }, { kind: 'pending' }],
    [{}, { kind: 'pending' }],
  ];
  for (const [reply, outcome] of polls) assert.deepEqual(rules.pollOutcome(reply), outcome, JSON.stringify(reply));
  const registrations = [
    [{ success: true }, { kind: 'created' }],
    [{ success: false }, { kind: 'refused', message: '' }],
    [{ success: false, message: 'Email taken' }, { kind: 'refused', message: 'Email taken' }],
    [{ success: 'true', message: 'M' }, { kind: 'refused', message: 'M' }],
    [{}, { kind: 'refused', message: '' }],
  ];
  for (const [reply, outcome] of registrations) assert.deepEqual(rules.registerOutcome(reply), outcome, JSON.stringify(reply));
});

test('the password hint shows for a non-empty password under 8 characters', () => {
  for (const [password, shown] of [['', false], ['a', true], ['1234567', true], ['12345678', false], ['ção12345', false]]) {
    assert.equal(rules.passwordHintShown(password), shown, password);
  }
});

// Runs the poll loop with a script of poll results: 'pending', 'fail' or 'session'.
async function runPolls(script) {
  const waits = [];
  let polls = 0;
  const result = await rules.pollPartnerSignOn({
    wait: async (ms) => { waits.push(ms); },
    poll: async () => {
      const step = script[polls] || 'pending';
      polls += 1;
      if (step === 'fail') throw new TypeError('Failed to fetch');
      return step === 'session' ? { ok: true, session_id: 'S', username: 'ana' } : { ok: true };
    },
  });
  return { result, waits, polls };
}

test('partner polls: a session ends them, network failures are retried, the budget ends them', async () => {
  const max = rules.SSO_MAX_POLLS;
  assert.equal(max, 120);
  const cases = [
    { name: 'session on the third poll', script: ['pending', 'pending', 'session'], kind: 'session', polls: 3 },
    { name: 'session after failed polls', script: ['fail', 'fail', 'pending', 'fail', 'session'], kind: 'session', polls: 5 },
    { name: 'session on the last poll', script: [...Array(max - 1).fill('fail'), 'session'], kind: 'session', polls: max },
    { name: 'never signed in', script: [], kind: 'expired', polls: max, lastError: false },
    { name: 'service unreachable throughout', script: Array(max + 5).fill('fail'), kind: 'expired', polls: max, lastError: true },
  ];
  for (const c of cases) {
    const { result, waits, polls } = await runPolls(c.script);
    assert.equal(result.kind, c.kind, c.name);
    assert.equal(polls, c.polls, c.name);
    assert.equal(result.polls, c.polls, c.name);
    assert.deepEqual(waits, Array(c.polls).fill(rules.SSO_POLL_INTERVAL_MS), c.name);
    if (c.kind === 'session') assert.deepEqual([result.sessionId, result.username], ['S', 'ana'], c.name);
    if ('lastError' in c) assert.equal(result.lastError !== null, c.lastError, c.name);
  }
});
