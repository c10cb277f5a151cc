import { test } from 'node:test';
import assert from 'node:assert/strict';
import { linkLeavesPage } from '../lib/tab-link.mjs';

const PAGE = 'https://sports.example.test/betting/en-gb/football/OB_EV1/a-v-b?x=1';

test('a tab link leaves the page only when following it loads another document', () => {
  const cases = [
    [{ href: null }, false],
    [{ href: '#' }, false],
    [{ href: '#commentary' }, false],
    [{ href: '?x=1#commentary' }, false],
    [{ href: PAGE + '#' }, false],
    [{ href: 'javascript:void(0)' }, false],
    [{ href: 'JavaScript:showTab("commentaries")' }, false],
    [{ href: 'http://[broken' }, false],
    [{ href: '#', target: '_top' }, false],
    [{ href: '#', target: ' _SELF ' }, false],
    // another document: a reload, another address, another query
    [{ href: '' }, true],
    [{ href: PAGE }, true],
    [{ href: '?x=1&view=commentary' }, true],
    [{ href: '/betting/en-gb/football/OB_EV1/a-v-b/commentary' }, true],
    [{ href: 'https://other.example.test/#' }, true],
    // elsewhere or a download
    [{ href: '#', target: '_blank' }, true],
    [{ href: '#', target: 'stats' }, true],
    [{ href: '#', download: true }, true],
  ];
  for (const [link, want] of cases) {
    assert.equal(linkLeavesPage({ baseUrl: PAGE, pageUrl: PAGE, ...link }), want, JSON.stringify(link));
  }
});

test('the link is read against the document\'s base address', () => {
  const base = 'https://sports.example.test/betting/';
  assert.equal(linkLeavesPage({ href: 'en-gb/football/OB_EV1/a-v-b?x=1#c', baseUrl: base, pageUrl: PAGE }), false);
  assert.equal(linkLeavesPage({ href: '#c', baseUrl: base, pageUrl: PAGE }), true, 'a fragment of the base, not of the page');
});
