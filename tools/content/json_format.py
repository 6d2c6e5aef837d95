# Writes JSON the way the content files are kept: 2-space indent, short scalar arrays on one line.
import json, sys
def dump(o, ind=0):
    sp = '  ' * ind
    if isinstance(o, dict):
        if not o: return '{}'
        items = [sp + '  ' + json.dumps(k) + ': ' + dump(v, ind + 1) for k, v in o.items()]
        return '{\n' + ',\n'.join(items) + '\n' + sp + '}'
    if isinstance(o, list):
        if not o: return '[]'
        if all(not isinstance(x, (dict, list)) for x in o):
            one = '[' + ', '.join(json.dumps(x) for x in o) + ']'
            if len(one) + len(sp) < 100: return one
        return '[\n' + ',\n'.join(sp + '  ' + dump(x, ind + 1) for x in o) + '\n' + sp + ']'
    return json.dumps(o)
def write(path, data):
    open(path, 'w').write(dump(data) + '\n')
