import { writeFileSync } from 'node:fs';
import { closeSharedEnvironment, openGameWindow } from './inject-harness.mjs';
const kinds = process.argv.slice(2);
for (const kind of ['', ...kinds]) {
  const gw = await openGameWindow({ query: 'static=1' + (kind ? '&adds=' + kind : ''), allowErrors: true });
  let now = 0;
  for (const m of [600, 1000, 1500, 2400]) {
    await gw.run(m - now); now = m;
    writeFileSync(`/tmp/probe/${kind || 'plain'}-${m}.png`, await gw.page.screenshot());
  }
  console.log(kind, gw.errors);
  await gw.close();
}
await closeSharedEnvironment();
