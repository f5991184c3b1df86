#!/usr/bin/env python3
"""Validates every line of a file of JSON lines against a JSON Schema.

Usage: validate_json.py SCHEMA FILE

Each line must be one JSON object, strictly parsed (UTF-8, no NaN, no key twice),
that the schema accepts. For each line prints its image, its kind and, for a check,
the code words of its findings in order, separated by tabs, so that a test compares
them with what it expected. Exit status 0 when every line is valid, 1 when one is
not, 77 when python3-jsonschema is missing.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing", file=sys.stderr)
    sys.exit(77)


def no_duplicates(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a key appears twice: %r" % keys)
    return dict(pairs)


def no_constant(name):
    raise ValueError("not JSON: " + name)


def main():
    schema_path, lines_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    with open(lines_path, "rb") as f:
        text = f.read().decode("utf-8")
    if text and not text.endswith("\n"):
        print("the last line has no line end", file=sys.stderr)
        return 1
    failed = False
    for number, line in enumerate(text.split("\n")[:-1], 1):
        obj = json.loads(line, object_pairs_hook=no_duplicates, parse_constant=no_constant)
        for error in validator.iter_errors(obj):
            print("line %d: %s at %s" % (number, error.message, list(error.absolute_path)), file=sys.stderr)
            failed = True
        codes = [finding["code"] for finding in obj.get("findings", [])]
        print("\t".join([obj["image"], obj["kind"]] + codes))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
