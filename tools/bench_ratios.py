#!/usr/bin/env python3
"""Prints the "ratio" counter of every paired benchmark row (our time over the
peer's, the median of the pairs) from the JSON reports that the benchmark
programs wrote (--benchmark_out_format=json), one table for all programs.
With --benchmark_repetitions a row is shown by the median of its repetitions.
A row that ended with an error is listed with its error instead of a ratio.
Exits 1 when a report cannot be read."""
import json
import os
import sys


def paired_rows(report):
    """(row name, ratio or error text) of each paired row of one report, in its order."""
    runs = report.get('benchmarks', [])
    repeated = {r['run_name'] for r in runs if r.get('run_type') == 'aggregate'}
    for r in runs:
        if r.get('run_type') == 'aggregate':
            if r.get('aggregate_name') != 'median' or 'ratio' not in r:
                continue
            yield r['run_name'], r['ratio']
        elif r.get('error_occurred'):
            yield r['name'], 'error: ' + r.get('error_message', '')
        elif 'ratio' in r and r.get('run_name', r['name']) not in repeated:
            yield r['name'], r['ratio']


def main(paths):
    lines = []
    for path in paths:
        try:
            with open(path) as f:
                report = json.load(f)
        except (OSError, ValueError) as e:
            print(f'cannot read the benchmark report {path}: {e}', file=sys.stderr)
            return 1
        program = os.path.basename(path).removesuffix('.json')
        lines += [(program, name, value) for name, value in paired_rows(report)]
    print('Paired rows: our time over the peer\'s, timed in turns (below 1: ours is faster)')
    width = max((len(name) for _, name, _ in lines), default=0)
    for program, name, value in lines:
        shown = value if isinstance(value, str) else f'{value:.2f}'
        print(f'  {program:<16} {name:<{width}}  {shown}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
