// Writes the C++ lowercase table, or the simple uppercase table, to standard output.
// Usage: node scripts/generate_lowercase_table.mjs <unicode data package folder> <package label>
//        [lowercase|uppercase]
// Run through scripts/generate_lowercase_table.sh, which installs the package first.

import path from 'node:path';
import process from 'node:process';
import { pathToFileURL } from 'node:url';

const [packageDir, packageLabel, kind = 'lowercase'] = process.argv.slice(2);
if (!packageDir || !packageLabel || !['lowercase', 'uppercase'].includes(kind)) {
  console.error(
    'usage: generate_lowercase_table.mjs <package folder> <package label> [lowercase|uppercase]',
  );
  process.exit(2);
}

const load = async (relative) =>
  (await import(pathToFileURL(path.join(packageDir, relative)).href)).default;

// Map from code point to one code point (UnicodeData.txt) ...
const simple = await load('Simple_Case_Mapping/Lowercase/code-points.mjs');
// ... and from code point to a list of code points (unconditional SpecialCasing.txt rules).
const special = await load('Special_Casing/Lowercase/code-points.mjs');
// Map from code point to one code point: the simple uppercase mapping (UnicodeData.txt).
const simpleUpper = await load('Simple_Case_Mapping/Uppercase/code-points.mjs');

const fail = (message) => {
  console.error(`generate_lowercase_table: ${message}`);
  process.exit(1);
};
const hex = (cp) => `0x${cp.toString(16).toUpperCase().padStart(4, '0')}`;

// The full mapping is the special one where it is longer than one character. Where it is one
// character long it must agree with the simple mapping, or the data is not what we expect.
const longer = [];
for (const [cp, value] of special) {
  const chars = Array.isArray(value) ? value : [value];
  if (chars.length > 3) fail(`${hex(cp)} maps to more than three characters`);
  if (chars.length > 1) {
    longer.push([cp, chars]);
  } else if (chars[0] !== (simple.get(cp) ?? cp)) {
    fail(`${hex(cp)}: special mapping ${hex(chars[0])} disagrees with the simple one`);
  }
}
longer.sort((a, b) => a[0] - b[0]);

for (let c = 0x41; c <= 0x5a; c++) {
  if (simple.get(c) !== c + 0x20) fail('ASCII capitals do not map to small letters');
}

// Basic Multilingual Plane: pages of 64 characters, each pointing at a shared block of indices
// into the list of distinct deltas. Above it: runs of consecutive characters that share one delta.
const pageShift = 6;
const pageSize = 1 << pageShift;
const pageCount = 0x10000 >> pageShift;
const compress = (mapping) => {
  const deltaOf = (cp) => (mapping.has(cp) ? mapping.get(cp) - cp : 0);

  const deltas = [0];
  const deltaIndex = new Map([[0, 0]]);
  const blocks = [];
  const blockIndex = new Map();
  const pageBlocks = [];
  for (let page = 0; page < pageCount; page++) {
    const block = [];
    for (let i = 0; i < pageSize; i++) {
      const delta = deltaOf((page << pageShift) + i);
      if (!deltaIndex.has(delta)) {
        deltaIndex.set(delta, deltas.length);
        deltas.push(delta);
      }
      block.push(deltaIndex.get(delta));
    }
    const key = block.join(',');
    if (!blockIndex.has(key)) {
      blockIndex.set(key, blocks.length);
      blocks.push(block);
    }
    pageBlocks.push(blockIndex.get(key));
  }
  if (deltas.length > 256 || blocks.length > 256) fail('table no longer fits 8-bit indices');

  const ranges = [];
  for (const cp of [...mapping.keys()].filter((c) => c > 0xffff).sort((a, b) => a - b)) {
    const delta = deltaOf(cp);
    const last = ranges[ranges.length - 1];
    if (last && last.last + 1 === cp && last.delta === delta) {
      last.last = cp;
    } else {
      ranges.push({ first: cp, last: cp, delta });
    }
  }
  return { deltas, blocks, pageBlocks, ranges };
};

const rows = (values, perLine) => {
  const lines = [];
  for (let i = 0; i < values.length; i += perLine) {
    lines.push(`    ${values.slice(i, i + perLine).join(', ')},`);
  }
  return lines.join('\n');
};

// Folder names are merged by the simple uppercase of their full lowercase forms. That key must
// give a character and its simple uppercase one key, or two names that FAT-family file systems
// hold as one (they compare through an up-case table) could make two playlists.
const upper = (cp) => simpleUpper.get(cp) ?? cp;
const lower = (cp) => {
  const value = special.get(cp) ?? simple.get(cp) ?? cp;
  return Array.isArray(value) ? value : [value];
};
const mergeKey = (cp) => lower(cp).map(upper).join(',');
for (let cp = 0; cp < 0x110000; cp++) {
  if (mergeKey(cp) !== mergeKey(upper(cp))) {
    fail(`${hex(cp)} and its uppercase ${hex(upper(cp))} would get different folder keys`);
  }
}
for (let c = 0x61; c <= 0x7a; c++) {
  if (upper(c) !== c - 0x20) fail('ASCII small letters do not map to capitals');
}

// One generated file: the header comment, the tables of one mapping, the function that looks a
// character up in them (through the shared lookup in case_table.hpp) and whatever else the file
// adds (extra.tables inside the unnamed namespace, extra.functions after the lookup function).
const caseTable = ({ header, includes, mapping, form, runs, functionName, extra }) => {
  const { deltas, blocks, pageBlocks, ranges } = compress(mapping);
  return `// Generated by scripts/generate_lowercase_table.sh from the case data of Unicode 17.0.0
// (npm package ${packageLabel}). Do not edit by hand; run the script again.

#include "playlists/${header}"

${includes.map((name) => `#include <${name}>`).join('\n')}

#include "playlists/case_table.hpp"

namespace velmora {
namespace {

static_assert(case_table::kPageShift == ${pageShift});

// Every distinct difference between a character and its ${form} form.
constexpr std::array<std::int32_t, ${deltas.length}> kDeltas = {
${rows(deltas, 10)}
};

// For each page of the Basic Multilingual Plane, the block that holds its delta indices.
constexpr std::array<std::uint8_t, ${pageCount}> kPageBlocks = {
${rows(pageBlocks, 24)}
};

// Blocks of delta indices, one per distinct page, ${pageSize} entries each.
constexpr std::array<std::uint8_t, ${blocks.length * pageSize}> kBlockDeltas = {
${rows(blocks.flat(), 32)}
};

// ${runs} runs above the Basic Multilingual Plane, sorted by their first character.
constexpr std::array<case_table::SupplementaryRange, ${ranges.length}> kSupplementaryRanges = {{
${ranges.map((r) => `    {${hex(r.first)}, ${hex(r.last)}, ${r.delta}},`).join('\n')}
}};
${extra.tables}
}  // namespace

char32_t ${functionName}(char32_t c) {
  return case_table::map_simple(c, kDeltas, kPageBlocks, kBlockDeltas, kSupplementaryRanges);
}
${extra.functions}
}  // namespace velmora
`;
};

const lowercaseExtra = {
  tables: `
struct LongerMapping {
  char32_t code_point;
  LowercaseMapping mapping;
};

// Characters whose full lowercase form is longer than one character, sorted.
constexpr std::array<LongerMapping, ${longer.length}> kLongerMappings = {{
${longer
  .map(([cp, chars]) => `    {${hex(cp)}, {{${chars.map(hex).join(', ')}}, ${chars.length}}},`)
  .join('\n')}
}};
`,
  functions: `
LowercaseMapping lowercase_mapping(char32_t c) {
  const auto found = std::lower_bound(
      kLongerMappings.begin(), kLongerMappings.end(), c,
      [](const LongerMapping& entry, char32_t value) { return entry.code_point < value; });
  if (found != kLongerMappings.end() && found->code_point == c) {
    return found->mapping;
  }
  return LowercaseMapping{{simple_lowercase(c), 0, 0}, 1};
}
`,
};

process.stdout.write(
  kind === 'lowercase'
    ? caseTable({
        header: 'unicode_lowercase.hpp',
        includes: ['algorithm', 'array', 'cstdint'],
        mapping: simple,
        form: 'lowercase',
        runs: 'Lowercase',
        functionName: 'simple_lowercase',
        extra: lowercaseExtra,
      })
    : caseTable({
        header: 'unicode_uppercase.hpp',
        includes: ['array', 'cstdint'],
        mapping: simpleUpper,
        form: 'simple uppercase',
        runs: 'Uppercase',
        functionName: 'simple_uppercase',
        extra: { tables: '', functions: '' },
      }),
);
