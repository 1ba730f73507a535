"""Checks a uDraw(Graph) term file: one list of node terms
l("id",n("type",[attributes],[edges])), edges e("type",[attributes],term),
terms possibly references r("id") to nodes drawn with that identity, quoted
strings with backslash escapes. Prints the number of top-level terms and
the labels (OBJECT attributes) that hold a quote or a backslash, or the
first error."""
import sys


class Bad(Exception):
    pass


class Parser:
    def __init__(self, text):
        self.s = text
        self.i = 0
        self.ids = set()
        self.refs = []
        self.labels = []

    def ws(self):
        while self.i < len(self.s) and self.s[self.i] in " \t\n":
            self.i += 1

    def lit(self, t):
        self.ws()
        if not self.s.startswith(t, self.i):
            raise Bad("expected %r at %d: %r" % (t, self.i, self.s[self.i:self.i + 30]))
        self.i += len(t)

    def peek(self, t):
        self.ws()
        return self.s.startswith(t, self.i)

    def string(self):
        self.lit('"')
        out = []
        while True:
            if self.i >= len(self.s):
                raise Bad("unterminated string")
            c = self.s[self.i]
            self.i += 1
            if c == "\\":
                out.append(self.s[self.i])
                self.i += 1
            elif c == '"':
                return "".join(out)
            else:
                out.append(c)

    def listof(self, item):
        self.lit("[")
        items = []
        if not self.peek("]"):
            items.append(item())
            while self.peek(","):
                self.lit(",")
                items.append(item())
        self.lit("]")
        return items

    def attribute(self):
        self.lit("a(")
        key = self.string()
        self.lit(",")
        value = self.string()
        self.lit(")")
        if key == "OBJECT":
            self.labels.append(value)

    def edge(self):
        self.lit("e(")
        self.string()
        self.lit(",")
        self.listof(self.attribute)
        self.lit(",")
        self.term()
        self.lit(")")

    def node(self):
        if self.peek("r("):
            raise Bad("a reference at the top of the list")
        self.term()

    def term(self):
        if self.peek("r("):
            self.lit("r(")
            self.refs.append(self.string())
            self.lit(")")
            return
        self.lit("l(")
        ident = self.string()
        if ident:
            if ident in self.ids:
                raise Bad("identity drawn twice: " + ident)
            self.ids.add(ident)
        self.lit(",")
        self.lit("n(")
        self.string()
        self.lit(",")
        self.listof(self.attribute)
        self.lit(",")
        self.listof(self.edge)
        self.lit(")")
        self.lit(")")


def main():
    p = Parser(open(sys.argv[1]).read())
    try:
        terms = p.listof(p.node)
        p.ws()
        if p.i != len(p.s):
            raise Bad("text after the list")
        for r in p.refs:
            if r not in p.ids:
                raise Bad("reference to a node never drawn")
    except Bad as e:
        print("udg: not well formed:", e)
        return
    print("udg: well formed, %d terms" % len(terms))
    for label in p.labels:
        if '"' in label or "\\" in label:
            print("udg: label", label)


main()
