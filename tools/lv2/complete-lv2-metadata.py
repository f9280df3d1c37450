#!/usr/bin/env python3
"""Completes the description the framework writes into the LV2 bundle.

The framework's dsp.ttl files the plug-in under no class, has no licence,
leaves the parameters' ports without units, writes their bounds as integers, gives
the maintainer the file's own address as a mailbox and numbers the version
as experimental; its ui.ttl lists a feature as extension data and extension
data as a feature. This reads dsp.ttl and ui.ttl with rdflib, corrects the
statements and writes them back.

Usage: complete-lv2-metadata.py --bundle DIR --parameters JSON --uri URI
           --class URI --license URI --description TEXT
           --minor-version N --micro-version N
"""

import argparse
import json
import sys
from decimal import Decimal
from pathlib import Path

from rdflib import RDF, XSD, Graph, Literal, Namespace, URIRef

DOAP = Namespace("http://usefulinc.com/ns/doap#")
FOAF = Namespace("http://xmlns.com/foaf/0.1/")
LV2 = Namespace("http://lv2plug.in/ns/lv2core#")
OPTS = Namespace("http://lv2plug.in/ns/ext/options#")
TIME = Namespace("http://lv2plug.in/ns/ext/time#")
UI = Namespace("http://lv2plug.in/ns/extensions/ui#")
UNITS = Namespace("http://lv2plug.in/ns/extensions/units#")

# The table's labels as LV2 units; a label missing here stops the build.
UNIT_OF_LABEL = {"dB": UNITS.db, "s": UNITS.s}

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


def decimal_literal(text):
    """A number as an xsd:decimal (always with a point, so Turtle reads a float, not an integer)."""
    lexical = format(Decimal(text), "f")
    if "." not in lexical:
        lexical += ".0"
    return Literal(lexical, datatype=XSD.decimal)


def replace(graph, subject, predicate, value):
    graph.remove((subject, predicate, None))
    graph.add((subject, predicate, value))


def parameter_ports(graph, plugin):
    """The plug-in's input control ports that are its parameters (the wrapper's own ports have designations)."""
    ports = {}
    for port in graph.objects(plugin, LV2.port):
        if (port, RDF.type, LV2.ControlPort) in graph and (port, RDF.type, LV2.InputPort) in graph \
                and graph.value(port, LV2.designation) is None:
            ports[str(graph.value(port, LV2.symbol))] = port
    return ports


def complete_parameters(graph, uri, parameters):
    ports = parameter_ports(graph, URIRef(uri))
    if len(ports) != len(parameters):
        raise MetadataError(f"dsp.ttl has {len(ports)} parameter ports, the table has {len(parameters)} parameters")

    for row in parameters:
        # The wrapper names a parameter's port after the parameter's ID.
        port = ports.get(row["id"])
        if port is None:
            raise MetadataError(f"dsp.ttl has no control port with the symbol '{row['id']}'")

        replace(graph, port, LV2.name, Literal(row["name"]))
        replace(graph, port, LV2.default, decimal_literal(row["default"]))
        replace(graph, port, LV2.minimum, decimal_literal(row["minimum"]))
        replace(graph, port, LV2.maximum, decimal_literal(row["maximum"]))

        label = row["label"]
        if label:
            if label not in UNIT_OF_LABEL:
                raise MetadataError(f"no LV2 unit for the label '{label}' of '{row['id']}'")
            replace(graph, port, UNITS.unit, UNIT_OF_LABEL[label])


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
    parser.add_argument("--parameters", required=True, type=Path)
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

    parameters = json.loads(args.parameters.read_text(encoding="utf-8"), parse_float=str, parse_int=str)["parameters"]

    dsp_path = args.bundle / "dsp.ttl"
    dsp = read_graph(dsp_path)
    complete_parameters(dsp, args.uri, parameters)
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
