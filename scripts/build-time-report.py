#!/usr/bin/env python3
"""Prints the slowest translation units and the total compile seconds of the last build.

Reads <build>/.ninja_log (default: build). Ninja keeps one line per output, the newest last; the
report takes each output's newest entry. Compile steps are the outputs ending in ".o" (and the
precompiled headers); the rest (links, generated files) are summed apart.
"""
import os
import sys

build = sys.argv[1] if len(sys.argv) > 1 else 'build'
count = int(sys.argv[2]) if len(sys.argv) > 2 else 15
path = os.path.join(build, '.ninja_log')
try:
    with open(path, encoding='utf-8') as f:
        lines = f.read().splitlines()
except OSError as error:
    sys.exit(f'build-time-report: cannot read {path}: {error.strerror}')
if not lines or not lines[0].startswith('# ninja log v'):
    sys.exit(f'build-time-report: {path} is not a ninja log')

newest = {}
for line in lines[1:]:
    fields = line.split('\t')
    if len(fields) < 5:
        continue
    start, end, output = int(fields[0]), int(fields[1]), fields[3]
    newest[output] = (end - start) / 1000.0

def is_compile(output):
    return output.endswith(('.o', '.gch', '.pch'))

compiles = sorted(((s, o) for o, s in newest.items() if is_compile(o)), reverse=True)
others = sum(s for o, s in newest.items() if not is_compile(o))
total = sum(s for s, _ in compiles)
print(f'build-time-report: {len(compiles)} compile steps, {total:.0f} compile seconds in all '
      f'(about {total / 120:.1f} minutes on 2 cores); {others:.0f} s of links and other steps')
for seconds, output in compiles[:count]:
    name = output.split('.dir/', 1)[-1] if '.dir/' in output else output
    target = output.split('/CMakeFiles/', 1)[-1].split('.dir/', 1)[0] if '/CMakeFiles/' in output else ''
    print(f'  {seconds:7.1f} s  {target}: {name}')
