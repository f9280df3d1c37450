#!/usr/bin/python3
"""Reads the built LV2 bundle the way a host does, with a real Turtle parser:
checks that manifest.ttl declares the plug-in, follows its rdfs:seeAlso files
and prints each parameter, an input control port without a designation (the
framework's own ports have one), one per line, as
"<id> <minimum> <maximum> <default>" in the plug-in's own units.

The plug-in writes its parameter table into the bundle when it is built, so
the checks take their ranges from there instead of repeating them.

With --preset LABEL it prints instead the URI of the plug-in's preset with
that label, as a host finds it.
"""
import argparse
import pathlib
import sys

from rdflib import Graph, URIRef
from rdflib.namespace import RDF, RDFS, Namespace

LV2 = Namespace("http://lv2plug.in/ns/lv2core#")
PSET = Namespace("http://lv2plug.in/ns/ext/presets#")


def read_more(graph, subject):
    """Parses the files the manifest points to for subject."""
    # Hosts load the rest of a description from the files the manifest
    # points to; so does this, but only from the bundle on disk: a link to
    # anywhere else would make the check depend on the network.
    for extra in set(graph.objects(subject, RDFS.seeAlso)):
        if not str(extra).startswith("file:"):
            sys.exit("manifest.ttl points outside the bundle: %s" % extra)
        graph.parse(extra, format="turtle")


def print_preset_uri(graph, plugin, label):
    presets = [p for p in graph.subjects(LV2.appliesTo, plugin) if (p, RDF.type, PSET.Preset) in graph]
    for preset in presets:
        read_more(graph, preset)
    found = [p for p in presets if str(graph.value(p, RDFS.label)) == label]
    if len(found) != 1:
        sys.exit("%d presets of %s are labelled %s" % (len(found), plugin, label))
    print(found[0])


def load_plugin(bundle, uri):
    """The bundle's description of the plug-in, as a host reads it."""
    manifest = pathlib.Path(bundle, "manifest.ttl")
    plugin = URIRef(uri)
    graph = Graph()
    graph.parse(manifest, format="turtle")
    if (plugin, None, None) not in graph:
        sys.exit("manifest.ttl does not name %s" % uri)
    if (plugin, RDF.type, LV2.Plugin) not in graph:
        sys.exit("manifest.ttl does not declare %s an lv2:Plugin" % uri)
    read_more(graph, plugin)
    return graph, plugin


def print_parameters(graph, plugin):
    parameters = []
    for port in graph.objects(plugin, LV2.port):
        if (port, RDF.type, LV2.InputPort) in graph and (port, RDF.type, LV2.ControlPort) in graph \
                and graph.value(port, LV2.designation) is None:
            parameters.append(port)
    if not parameters:
        sys.exit("%s has no parameter ports" % plugin)
    for port in parameters:
        symbol = graph.value(port, LV2.symbol)
        values = [graph.value(port, LV2[name]) for name in ("minimum", "maximum", "default")]
        if symbol is None or None in values:
            sys.exit("port %s has no lv2:symbol, lv2:minimum, lv2:maximum and lv2:default" % symbol)
        low, high, default = (float(value.toPython()) for value in values)
        if not low <= default <= high or not low < high:
            sys.exit("port %s has the range %g..%g and the default %g" % (symbol, low, high, default))
        # The wrapper names a parameter's port after the parameter's ID.
        print("%s %g %g %g" % (symbol, low, high, default))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bundle", metavar="BUNDLE_DIR")
    parser.add_argument("uri", metavar="PLUGIN_URI")
    parser.add_argument("--preset", metavar="LABEL", help="print the URI of the preset with this label")
    args = parser.parse_args()

    graph, plugin = load_plugin(args.bundle, args.uri)
    if args.preset is not None:
        print_preset_uri(graph, plugin, args.preset)
    else:
        print_parameters(graph, plugin)


if __name__ == "__main__":
    main()
