<%@ Language=VBScript CodePage=936 %>
<!--#include file="Program/const.asp"-->
<!--#include file="Program/common.asp"-->
<%
' The start page: the category tree, the records of the chosen category (or
' of a search) in pages of MaxPerPage entries.
Dim conn, code, page, search, rs, total, pages, firstRow, where, params
Set conn = OpenDatabase()
code = DigitsOnly(Request.QueryString("c"))
search = Trim(Request.QueryString("q") & "")
page = WholeNumber(Request.QueryString("p"), 1)

PageHead ProjectName
%>
<table class="layout"><tr>
<td class="side">
  <form action="index.asp" method="get" class="search">
    <input type="text" name="q" value="<%=H(search)%>"> <input type="submit" value="搜索">
  </form>
  <div class="tree">
  <a href="index.asp">全部分类</a>
<%
Set rs = Query(conn, "SELECT ClassID, Category FROM tblCategory ORDER BY ClassID", Array())
Do While Not rs.EOF
  Response.Write "<div class=""node"" style=""padding-left:" & ((Len(rs("ClassID")) \ 2 - 1) * 14) & "px"">"
  Response.Write "<a href=""index.asp?c=" & DigitsOnly(rs("ClassID")) & """"
  If rs("ClassID") = code Then Response.Write " class=""current"""
  Response.Write ">" & H(rs("Category")) & "</a></div>"
  rs.MoveNext
Loop
rs.Close
%>
  </div>
</td>
<td class="main">
<%
If search <> "" Then
  where = "ClassID < '98' AND (instr(Title, ?) > 0 OR instr(Keywords, ?) > 0)"
  params = Array(search, search)
ElseIf code <> "" Then
  where = "ClassID = ?"
  params = Array(code)
Else
  where = "ClassID < '98'"
  params = Array()
End If
Set rs = Query(conn, "SELECT count(*) AS n FROM tblMain WHERE " & where, params)
total = CLng(rs("n"))
rs.Close
pages = (total + MaxPerPage - 1) \ MaxPerPage
If pages < 1 Then pages = 1
If page > pages Then page = pages
firstRow = (page - 1) * MaxPerPage

Response.Write "<div class=""count"">共 " & total & " 条</div><ul class=""records"">"
' MaxPerPage is a whole number written by the publication; the offset is computed here.
Set rs = Query(conn, "SELECT ID, Title, TimeEdit FROM tblMain WHERE " & where & " ORDER BY ID DESC LIMIT " & CLng(MaxPerPage) & " OFFSET " & CLng(firstRow), params)
Do While Not rs.EOF
  Response.Write "<li><a href=""Program/record.asp?id=" & CLng(rs("ID")) & """>" & H(Unkana(rs("Title"))) & "</a> <span class=""date"">" & H(rs("TimeEdit")) & "</span></li>"
  rs.MoveNext
Loop
rs.Close
Response.Write "</ul>"
PageLinks "index.asp?c=" & code & "&q=" & Server.URLEncode(search), page, pages
%>
</td>
</tr></table>
<%
PageFoot
conn.Close
%>
