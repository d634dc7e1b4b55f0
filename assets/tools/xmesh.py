"""Text `.x` meshes (format 0303txt) for the generator scripts: one mesh with normals, texture
coordinates and optionally a single white material."""


def _rows(values, fmt, indent):
    return [indent + fmt(v) + ("," if i + 1 < len(values) else ";") for i, v in enumerate(values)]


def x_file(positions, normals, uvs, faces, material=False):
    def vec3(p):
        return f"{p[0]:.4f};{p[1]:.4f};{p[2]:.4f};"

    def face(f):
        return f"3;{f[0]},{f[1]},{f[2]};"

    lines = ["xof 0303txt 0032", "Mesh {", f" {len(positions)};"]
    lines += _rows(positions, vec3, " ")
    lines.append(f" {len(faces)};")
    lines += _rows(faces, face, " ")
    lines += [" MeshNormals {", f"  {len(normals)};"]
    lines += _rows(normals, vec3, "  ")
    lines.append(f"  {len(faces)};")
    lines += _rows(faces, face, "  ")
    lines += [" }", " MeshTextureCoords {", f"  {len(uvs)};"]
    lines += _rows(uvs, lambda t: f"{t[0]:.4f};{t[1]:.4f};", "  ")
    lines.append(" }")
    if material:
        lines += [" MeshMaterialList {", "  1;", f"  {len(faces)};"]
        lines += _rows([0] * len(faces), str, "  ")
        lines += ["  Material {", "   1.0;1.0;1.0;1.0;;", "   0.0;", "   0.0;0.0;0.0;;", "   0.0;0.0;0.0;;", "  }", " }"]
    lines += ["}", ""]
    return "\n".join(lines)
