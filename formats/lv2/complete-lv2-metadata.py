#!/usr/bin/env python3
"""Completes the description the framework writes into the LV2 bundle.

The framework's dsp.ttl files the plug-in under no class, has no licence,
gives the maintainer the file's own address as a mailbox and numbers the
version as experimental; its ui.ttl lists a feature as extension data and
extension data as a feature. This reads dsp.ttl and ui.ttl with rdflib,
corrects the statements and writes them back. The parameters' ports are the
wrapper's to write, from their table (formats/lv2/KelLv2ParameterPorts.h):
they are read here, never rewritten.

Usage: complete-lv2-metadata.py --bundle DIR --uri URI
           --class URI --license URI --description TEXT
           --minor-version N --micro-version N
"""

import argparse
import sys
from pathlib import Path

from rdflib import RDF, Graph, Literal, Namespace, URIRef

DOAP = Namespace("http://usefulinc.com/ns/doap#")
FOAF = Namespace("http://xmlns.com/foaf/0.1/")
LV2 = Namespace("http://lv2plug.in/ns/lv2core#")
OPTS = Namespace("http://lv2plug.in/ns/ext/options#")
TIME = Namespace("http://lv2plug.in/ns/ext/time#")
UI = Namespace("http://lv2plug.in/ns/extensions/ui#")

# Relative references resolve against this while a file is in memory; none
# may be written back, or the bundle would name a place that is not its own.
PLACEHOLDER_BASE = "http://murel.invalid/bundle/"


class MetadataError(Exception):
    pass


def read_graph(path):
    graph = Graph()
    graph.parse(str(path), format="turtle", publicID=PLACEHOLDER_BASE + path.name)
    # rdflib gives "time" to another vocabulary; here it means LV2's.
    graph.bind("time", TIME, override=True, replace=True)
    return graph


def write_graph(graph, path):
    for term in graph.all_nodes():
        if isinstance(term, URIRef) and str(term).startswith(PLACEHOLDER_BASE):
            raise MetadataError(f"{path.name} would refer to <{term}>, a relative reference")
    path.write_bytes(graph.serialize(format="turtle", encoding="utf-8"))


def replace(graph, subject, predicate, value):
    graph.remove((subject, predicate, None))
    graph.add((subject, predicate, value))


def complete_plugin(graph, plugin, args):
    if (plugin, RDF.type, LV2.Plugin) not in graph:
        raise MetadataError(f"dsp.ttl does not describe <{plugin}>")

    graph.add((plugin, RDF.type, URIRef(args.plugin_class)))
    # The doap properties below belong to a project; a plug-in is one.
    graph.add((plugin, RDF.type, DOAP.Project))
    replace(graph, plugin, DOAP.license, URIRef(args.license))
    replace(graph, plugin, DOAP.description, Literal(args.description))
    replace(graph, plugin, LV2.minorVersion, Literal(args.minor_version))
    replace(graph, plugin, LV2.microVersion, Literal(args.micro_version))

    # The framework writes the company's e-mail address, or the file itself
    # when there is none: only a real mailbox stays.
    for maintainer in graph.objects(plugin, DOAP.maintainer):
        for mailbox in list(graph.objects(maintainer, FOAF.mbox)):
            if not str(mailbox).startswith("mailto:"):
                graph.remove((maintainer, FOAF.mbox, mailbox))


def complete_ui(graph):
    for ui in set(graph.subjects(LV2.extensionData, None)):
        # A feature, not extension data (the wrapper answers for it either way).
        graph.remove((ui, LV2.extensionData, UI.noUserResize))
        # Extension data, not a feature; it stays listed as extension data.
        if (ui, LV2.extensionData, OPTS.interface) in graph:
            graph.remove((ui, LV2.optionalFeature, OPTS.interface))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True, type=Path)
    parser.add_argument("--uri", required=True)
    parser.add_argument("--class", dest="plugin_class", required=True)
    parser.add_argument("--license", required=True)
    parser.add_argument("--description", required=True)
    parser.add_argument("--minor-version", required=True, type=int)
    parser.add_argument("--micro-version", required=True, type=int)
    args = parser.parse_args()

    # LV2 reads an odd or zero minor version as a development release.
    if args.minor_version <= 0 or args.minor_version % 2 != 0:
        raise MetadataError(f"minor version {args.minor_version} is not a release's (even, above zero)")
    if "\n" in args.description or not args.description.strip():
        raise MetadataError("the description must be one line of text")

    dsp_path = args.bundle / "dsp.ttl"
    dsp = read_graph(dsp_path)
    complete_plugin(dsp, URIRef(args.uri), args)
    write_graph(dsp, dsp_path)

    ui_path = args.bundle / "ui.ttl"
    if ui_path.exists():
        ui = read_graph(ui_path)
        complete_ui(ui)
        write_graph(ui, ui_path)


if __name__ == "__main__":
    try:
        main()
    except (MetadataError, OSError, ValueError) as error:
        print(f"complete-lv2-metadata: error: {error}", file=sys.stderr)
        sys.exit(1)
