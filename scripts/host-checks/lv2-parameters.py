#!/usr/bin/python3
"""Reads the built LV2 bundle the way a host does, with a real Turtle parser:
checks that manifest.ttl declares the plug-in, follows its rdfs:seeAlso files
and prints each parameter the plug-in lets hosts write, one per line, as
"<id> <minimum> <maximum>" in the plug-in's own units.

The plug-in writes its parameter table into the bundle when it is built, so
the checks take their ranges from there instead of repeating them.

Usage: lv2-parameters.py BUNDLE_DIR PLUGIN_URI
"""
import pathlib
import sys

from rdflib import Graph, URIRef
from rdflib.namespace import RDF, RDFS, Namespace

LV2 = Namespace("http://lv2plug.in/ns/lv2core#")
PATCH = Namespace("http://lv2plug.in/ns/ext/patch#")


def main(bundle, uri):
    manifest = pathlib.Path(bundle, "manifest.ttl")
    plugin = URIRef(uri)
    graph = Graph()
    graph.parse(manifest, format="turtle")
    if (plugin, None, None) not in graph:
        sys.exit("manifest.ttl does not name %s" % uri)
    if (plugin, RDF.type, LV2.Plugin) not in graph:
        sys.exit("manifest.ttl does not declare %s an lv2:Plugin" % uri)

    # Hosts load the rest of the description from the files the manifest
    # points to; so does this, but only from the bundle on disk: a link to
    # anywhere else would make the check depend on the network.
    for extra in set(graph.objects(plugin, RDFS.seeAlso)):
        if not str(extra).startswith("file:"):
            sys.exit("manifest.ttl points outside the bundle: %s" % extra)
        graph.parse(extra, format="turtle")

    parameters = sorted(set(graph.objects(plugin, PATCH.writable)))
    if not parameters:
        sys.exit("%s declares no writable parameters" % uri)
    for parameter in parameters:
        low = graph.value(parameter, LV2.minimum)
        high = graph.value(parameter, LV2.maximum)
        if low is None or high is None:
            sys.exit("parameter %s has no lv2:minimum and lv2:maximum" % parameter)
        low, high = float(low.toPython()), float(high.toPython())
        if not low < high:
            sys.exit("parameter %s has an empty range %g..%g" % (parameter, low, high))
        # The parameter's id is the last part of its URI, after the plug-in's
        # own URI and a ':' or '#'.
        name = str(parameter)
        ident = name[len(uri) + 1:] if name.startswith(uri) else name.rsplit("#", 1)[-1]
        print("%s %g %g" % (ident, low, high))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
